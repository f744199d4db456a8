#pragma once
// The player's choices: the four that zo.cfg keeps after depth and scale, and
// the alpha of ordinary drawing, which no file keeps.
#include <cstdint>

namespace zo {

struct Settings {
  std::int32_t style = 1;
  std::int32_t backdrop = 1;
  std::int32_t colourMode = 1;
  std::int32_t bunkerCount = 4;
  float drawAlpha = 0.8f;
};

}  // namespace zo
