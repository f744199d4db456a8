#pragma once
// What the bytes of zo.cfg and zo.dat hold, read as the program reads them
// at start-up: plain text, no file or program of its own, so that the score
// server reads recorded files the same way.
#include <cstdint>
#include <string_view>

namespace zo {

// The six values of zo.cfg as its bytes give them.
struct SettingsValues {
  std::int32_t SDepth = 0;
  float Scale = 0.0f;
  std::int32_t style = 0;
  std::int32_t backdrop = 0;
  std::int32_t colourMode = 0;
  std::int32_t bunkerCount = 0;
};

// The values held by a zo.cfg of these bytes; missing lines read as empty.
SettingsValues ReadSettingsText(std::string_view bytes);
// The best score held by a zo.dat of these bytes.
std::int32_t ReadHiScoreText(std::string_view bytes);

}  // namespace zo
