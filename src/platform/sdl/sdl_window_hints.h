#pragma once
// Window-manager hints that SDL has no call for.
#include <SDL.h>

namespace zo {

// Asks the window manager for a title bar with a system menu and a close box
// but no minimise or maximise box. Does nothing off X11.
void AskForFixedWindowDecorations(SDL_Window* window);

}  // namespace zo
