#pragma once
// State of the menus' cursor, the title screen's pulse and the options
// screen's demonstration.
#include <cstdint>

namespace zo {

// The highlighted line of the menu on screen (title or options) and the
// joystick y of the previous menu frame.
struct MenuState {
  std::int32_t menuSelection = 1;
  std::int32_t lastJoyY = 0;
};

struct TitleState {
  float titlePulseAlpha = 0.0f;
  float titlePulseStep = 0.001f;
};

struct DemoState {
  float demoInvaderX = 150.0f;
  float demoInvaderStep = 0.5f;
  std::int32_t demoFrame = 1;
  std::int32_t demoFrameTimer = 0;
  std::int32_t demoBaseX = 150;
  std::int32_t demoBaseDirection = 1;
};

}  // namespace zo
