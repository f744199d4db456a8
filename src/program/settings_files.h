#pragma once
// The settings file zo.cfg (depth, scale, style, backdrop, colour mode,
// bunker count) and the best-score file zo.dat, in the program's folder: text
// lines ended by CR LF, values used as read. A file that cannot be opened for
// writing or created ends the program with its message and status 255; every
// write replaces the file whole or leaves the old one.

#include <cstdint>
#include <string_view>

namespace zo {

struct Program;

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

// Start-up: read zo.cfg into SDepth, Scale, style, backdrop, colourMode and
// bunkerCount, or create it from the current depth and scale and "1", "1",
// "1", "4".
void ReadOrCreateSettingsFile(Program& program);
// Start-up: read zo.dat into hiScore, or create it holding "1000".
void ReadOrCreateHiScoreFile(Program& program);
// Rewrite zo.cfg with the current values (on leaving the options screen).
void WriteSettingsFile(Program& program);
// Rewrite zo.dat with hiScore (at title entry after a better score).
void WriteHiScoreFile(Program& program);

}  // namespace zo
