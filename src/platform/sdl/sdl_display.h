#pragma once
// The SDL window, renderer and streaming texture that show the game's picture.
#include <SDL.h>

#include "platform/picture.h"
#include "platform/platform.h"

namespace zo {

struct SdlDisplay {
  bool replay = false;  // the title and a mark over the picture say REPLAY
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the picture's size; made on first show
  int textureWidth = 0;
  int textureHeight = 0;
  bool vsync = false;        // presents currently wait for the vertical blank
  bool accelerated = false;  // a hardware renderer, which can wait for it
  bool placementDue = false; // a window still to be moved once its frame is known
};

// Closes any open display, then opens a window (depth 0) or a full-screen
// display that shows the picture enlarged by a whole factor.
void OpenSdlDisplay(SdlDisplay& display, const DisplayRequest& request);
void CloseSdlDisplay(SdlDisplay& display);
// The window says REPLAY from now on, in its title and over the picture
// (never in the picture itself).
void MarkSdlReplay(SdlDisplay& display);
void ShowOnSdlDisplay(SdlDisplay& display, const Picture& picture, bool waitForVerticalBlank);
// Moves a window whose frame the window manager has reported since it was
// opened so that its drawing area sits where it belongs; called after every
// event intake. Does nothing once that is done, or full screen.
void PlaceSdlWindowWhenFramed(SdlDisplay& display);
// Forgets the texture after the renderer lost it; the next show makes a new one.
void DropSdlTexture(SdlDisplay& display);

}  // namespace zo
