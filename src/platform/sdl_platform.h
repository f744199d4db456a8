#pragma once
// The game's platform: SDL2 for display, input and clock, SDL2_mixer for audio.
#include <memory>

#include "platform/platform.h"

namespace zo {

// Starts SDL (video, audio, joystick, game controller); the platform shuts it
// down when destroyed. Only one may exist at a time.
std::unique_ptr<Platform> MakeSdlPlatform();

}  // namespace zo
