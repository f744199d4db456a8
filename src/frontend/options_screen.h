#pragma once
// The options screen: six settings and "RETURN TO MAIN SCREEN", over a live
// demonstration of three marching invaders, the bunkers and a wandering base.
#include <cstdint>

namespace zo {

struct Program;
struct DemoState;
struct Random;

// Options frames until the screen is left by "RETURN TO MAIN SCREEN" or
// Escape; the settings file is then rewritten, pending keys discarded and
// "OPTIONS" highlighted for the title.
void RunOptionsScreen(Program& program);

// The demonstration's moves of one frame: the base's random wander and step,
// then the invaders' march and animation.
void StepDemoBase(DemoState& demo, Random& rng);
void StepDemoInvaders(DemoState& demo);
// The change made by selecting a settings line (1 to 6).
void ApplyOptionsLine(Program& program, std::int32_t line);

}  // namespace zo
