#pragma once
// The display-settings record: size, depth (0: window), refresh rate and
// scale of the display that shows the 320 x 240 logical screen.
#include <cstdint>

#include "base/display_variant.h"

namespace zo {

struct Program;

struct Screen {
  std::int32_t SWidth = 320;
  std::int32_t SHeight = 240;
  std::int32_t DWidth = 320;
  std::int32_t DHeight = 240;
  std::int32_t SDepth = 16;
  std::int32_t RRate = 60;
  float Scale = fixedScaleDisplay == 1 ? 1.0f : 2.0f;

  void Initialise(Program& program);
  void ChangeResolution(Program& program, std::int32_t newScale);
  void ToggleWindowed(Program& program);
  static void ChangeDisplayResolution(Program& program, std::int32_t displayWidth,
                                      std::int32_t displayHeight, std::int32_t depth, std::int32_t rate);
};

// DWidth and DHeight from Scale. A scale whose display would be under 1 or
// over 8192 pixels on a side gives the 320 x 240 display instead.
void DeriveDisplaySize(Screen& screen);

}  // namespace zo
