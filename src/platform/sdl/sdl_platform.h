#pragma once
// The game's platform: SDL2 for display, input and clock, SDL2_mixer for audio.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace zo {

// Starts SDL (video, audio, joystick, game controller); the platform shuts it
// down when destroyed. Only one may exist at a time. With no display to show
// on, throws DisplayFailure with SDL shut down again (platform/sdl_video_check.h).
// `dataFolder` is where the game keeps its files (platform/sdl/sdl_folders.h
// finds the player's).
std::unique_ptr<Platform> MakeSdlPlatform(std::string dataFolder);

}  // namespace zo
