#include "platform/sdl/sdl_window_hints.h"

#include <SDL_syswm.h>

namespace zo {

void AskForFixedWindowDecorations([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // The Motif hints record: flags, functions, decorations, input mode, status.
  constexpr unsigned long kFunctionsGiven = 1, kDecorationsGiven = 2;
  constexpr unsigned long kMove = 4, kClose = 32;                 // no resize, minimise or maximise
  constexpr unsigned long kBorder = 2, kTitle = 8, kMenu = 16;    // no resize handles or boxes
  unsigned long hints[5] = {kFunctionsGiven | kDecorationsGiven, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
  Display* display = info.info.x11.display;
  const Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, info.info.x11.window, property, property, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(display);
#endif
}

}  // namespace zo
