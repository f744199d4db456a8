#pragma once
// The REPLAY mark over the window's picture while a recording plays: drawn
// by the renderer after the game's picture is copied, so it is never part of
// the picture that traces and screenshots see.
#include <SDL.h>

namespace zo {

// Draws the mark in the top-right corner of a picture `width` pixels wide.
void DrawSdlReplayMark(SDL_Renderer* renderer, int width);

}  // namespace zo
