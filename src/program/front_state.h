#pragma once
// State of the title screen's pulse and the options screen's demonstration.
#include <cstdint>

namespace zo {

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
