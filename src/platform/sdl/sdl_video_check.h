#pragma once
// The game shows itself on a display a player can see, or ends with a
// message that says why not.

namespace zo {

// Starts SDL's video subsystem. Without an explicit SDL_VIDEODRIVER and
// with no X11 or Wayland display named, only a driver that draws straight
// on the screen (KMSDRM) is tried: SDL would otherwise settle on one that
// shows nothing. Throws DisplayFailure (FailWithoutDisplay) when no visible
// display starts; a driver asked for by name is used whatever it is.
void StartSdlVideo();

// Whether the running video driver draws where nobody sees it (offscreen,
// dummy): such a display has no vertical blank to wait for.
bool SdlVideoShowsNothing();

// Throws DisplayFailure with "<what>: <detail>" and what to do about it, as
// one line.
[[noreturn]] void FailWithoutDisplay(const char* what, const char* detail);

}  // namespace zo
