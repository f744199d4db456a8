#include "program/display_mode.h"

#include "platform/platform.h"
#include "program/program.h"

namespace zo {

namespace {

constexpr int kLargestSide = 8192;

void StepScale(Screen& screen) {
  // Single-precision sums and exact comparisons: 3.2f + 1.0f is exactly 4.2f.
  screen.Scale = screen.Scale + 1.0f;
  if (screen.Scale == 3.0f) screen.Scale = 2.5f;
  if (screen.Scale == 3.5f) screen.Scale = 3.2f;
  if (screen.Scale == 4.2f) screen.Scale = 1.0f;
}

void Reopen(Program& program) {
  Screen& s = program.screen;
  Screen::ChangeDisplayResolution(program, s.DWidth, s.DHeight, s.SDepth, s.RRate);
  program.platform.HideMousePointer();
}

}  // namespace

void DeriveDisplaySize(Screen& screen) {
  const double width = static_cast<double>(screen.SWidth) * static_cast<double>(screen.Scale);
  const double height = static_cast<double>(screen.SHeight) * static_cast<double>(screen.Scale);
  // Written as "inside the range" so that NaN also falls back.
  if (width >= 1.0 && width < kLargestSide + 1.0 && height >= 1.0 && height < kLargestSide + 1.0) {
    screen.DWidth = static_cast<std::int32_t>(width);
    screen.DHeight = static_cast<std::int32_t>(height);
  } else {
    screen.DWidth = screen.SWidth;
    screen.DHeight = screen.SHeight;
  }
}

void Screen::Initialise(Program& program) {
  DeriveDisplaySize(*this);
  Reopen(program);
}

void Screen::ChangeResolution(Program& program, std::int32_t newScale) {
  if (fixedScaleDisplay == 1) return;
  if (newScale < 1) {
    StepScale(*this);
  } else {
    Scale = static_cast<float>(newScale);
  }
  DeriveDisplaySize(*this);
  Reopen(program);
}

void Screen::ToggleWindowed(Program& program) {
  SDepth = SDepth == 16 ? 0 : 16;
  Reopen(program);
}

void Screen::ChangeDisplayResolution(Program& program, std::int32_t displayWidth, std::int32_t displayHeight,
                                     std::int32_t depth, std::int32_t rate) {
  Platform& platform = program.platform;
  platform.CloseDisplay();
  platform.OpenDisplay(DisplayRequest{displayWidth, displayHeight, depth, rate});
  // The logical 320 x 240 screen is stretched over the display only when the
  // scale may change; otherwise it sits at the top-left pixel for pixel.
  ResetCanvas(program.canvas, displayWidth, displayHeight, fixedScaleDisplay == 0);
  StartPacing(program);
  FlushKeys(program);
}

}  // namespace zo
