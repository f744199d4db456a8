#pragma once
// Turns SDL's window-system events into the game's input events.
#include <SDL.h>

#include "platform/platform.h"

namespace zo {

// Fills `out` and returns true for an event the game takes in: key down (with
// its auto-repeat flag) and up, focus lost and gained, and a request to close.
// Every other event (mouse, joystick and controller devices...) gives false.
bool TranslateSdlEvent(const SDL_Event& event, InputEvent& out);

// Whether the event says the renderer's textures were lost.
bool IsRenderReset(const SDL_Event& event);

}  // namespace zo
