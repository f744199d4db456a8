/*
 * Starts SDL video only on a display a player can see, and turns every failure into a one-line
 * DisplayFailure. StartSdlVideo picks the driver, SdlVideoShowsNothing judges the running driver,
 * and FailWithoutDisplay builds the message.
 */
#include "platform/sdl/sdl_video_check.h"

#include <SDL.h>

#include <string>

#include "platform/platform.h"

namespace zo {
namespace {

bool IsSet(const char* name) {
  const char* value = SDL_getenv(name);
  // An empty variable counts as unset.
  return value != nullptr && value[0] != '\0';
}

// Drivers that start without any screen and draw where nobody sees it.
bool ShowsNothing(const char* driver) {
  for (const char* hidden : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(driver, hidden) == 0) return true;
  }
  return false;
}

}  // namespace

void StartSdlVideo() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool explicitDriver = asked != nullptr && asked[0] != '\0';
  if (!explicitDriver && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
  }
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // The KMSDRM hint is cleared after start-up so only this one attempt uses it; a driver asked for
  // by name is left alone.
  if (!explicitDriver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (explicitDriver) {
    if (!started) FailWithoutDisplay("the video driver in SDL_VIDEODRIVER could not start", SDL_GetError());
    return;
  }
  if (!started || SdlVideoShowsNothing()) {
    const bool named = IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
    FailWithoutDisplay("no display could be opened", named ? "the display named in DISPLAY or WAYLAND_DISPLAY did not answer"
                                                           : "no X11 or Wayland display was found");
  }
}

bool SdlVideoShowsNothing() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || ShowsNothing(driver);
}

void FailWithoutDisplay(const char* what, const char* detail) {
  std::string line = std::string(what) + ": " + detail +
                     ". Start it in a desktop session, set DISPLAY (X11) or WAYLAND_DISPLAY, "
                     "or use zenthopulas-sim, the headless runner.";
  for (char& c : line) {
    // Line breaks from SDL's error text become spaces so the message stays on one line.
    if (c == '\n' || c == '\r') c = ' ';
  }
  throw DisplayFailure{line};
}

}  // namespace zo
