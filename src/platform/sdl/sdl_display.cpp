#include "platform/sdl/sdl_display.h"

#include <cstring>

#include "platform/sdl/sdl_replay_mark.h"
#include "platform/sdl/sdl_video_check.h"
#include "platform/sdl/sdl_window_hints.h"

namespace zo {
namespace {

constexpr const char* kWindowTitle = "ZENTHOPULAS";
constexpr const char* kReplayTitle = "ZENTHOPULAS - REPLAY";  // and a mark over the picture
constexpr int kWindowOffset = 32;  // drawing area's distance from the desktop's corner

SDL_Window* CreateWindow(const DisplayRequest& request) {
  if (request.depth == 0) {
    // Shown once the renderer exists and the decoration hints are set, which
    // window managers read when a window is mapped.
    return SDL_CreateWindow(kWindowTitle, kWindowOffset, kWindowOffset, request.width,
                            request.height, SDL_WINDOW_HIDDEN);
  }
  // No mode switch: the desktop keeps its mode and the picture is scaled up.
  // The window is made the desktop's size from the start, so that it covers
  // the screen even where no window manager acts on the full-screen request.
  SDL_Rect bounds{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width, request.height};
  SDL_GetDisplayBounds(0, &bounds);
  return SDL_CreateWindow(kWindowTitle, bounds.x, bounds.y, bounds.w, bounds.h,
                          SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Window managers place the frame, not the drawing area, at the asked
// position, and report the frame's size (on X11, _NET_FRAME_EXTENTS) some
// time after the window is shown. Opening waits for that answer a little
// (an idle desktop's window manager gives it within a few milliseconds);
// when it comes later, as on a busy machine, the next event intakes look
// again (PlaceSdlWindowWhenFramed), so the window ends up in place however
// late the answer is, and opening never waits longer than this.
void PlaceDrawingArea(SdlDisplay& display) {
  constexpr int kTries = 20;
  constexpr std::uint32_t kTryMs = 5;
  display.placementDue = true;
  for (int attempt = 0; attempt < kTries && display.placementDue; ++attempt) {
    if (attempt > 0) SDL_Delay(kTryMs);
    SDL_PumpEvents();
    PlaceSdlWindowWhenFramed(display);
  }
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return renderer;
}

bool IsAccelerated(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  return (info.flags & SDL_RENDERER_ACCELERATED) != 0 && std::strcmp(info.name, "software") != 0;
}

void CentreMousePointer(SDL_Window* window) {
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0) {
    SDL_WarpMouseGlobal(bounds.x + bounds.w / 2, bounds.y + bounds.h / 2);
  }
}

bool MakeTexture(SdlDisplay& display, int width, int height) {
  DropSdlTexture(display);
  display.texture = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
  if (display.texture == nullptr) return false;
  // The picture is opaque whatever its alpha bytes say, and sampled nearest.
  SDL_SetTextureBlendMode(display.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(display.texture, SDL_ScaleModeNearest);
  display.textureWidth = width;
  display.textureHeight = height;
  // In a window this is one to one; full screen it is the largest whole
  // enlargement that fits the renderer's output, centred with black around.
  SDL_RenderSetLogicalSize(display.renderer, width, height);
  SDL_RenderSetIntegerScale(display.renderer, SDL_TRUE);
  return true;
}

}  // namespace

void OpenSdlDisplay(SdlDisplay& display, const DisplayRequest& request) {
  CloseSdlDisplay(display);
  if (request.width <= 0 || request.height <= 0) return;
  display.window = CreateWindow(request);
  if (display.window == nullptr) FailWithoutDisplay("the game's window could not be made", SDL_GetError());
  display.renderer = CreateRenderer(display.window);
  if (display.renderer == nullptr) FailWithoutDisplay("the game's window could not be drawn in", SDL_GetError());
  display.accelerated = IsAccelerated(display.renderer);
  if (display.replay) SDL_SetWindowTitle(display.window, kReplayTitle);
  if (request.depth == 0) {
    // After the renderer: making it may have made the window anew.
    AskForFixedWindowDecorations(display.window);
    SDL_ShowWindow(display.window);
  }
  MakeTexture(display, request.width, request.height);
  SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
  SDL_RenderClear(display.renderer);
  SDL_RenderPresent(display.renderer);
  if (request.depth == 0) {
    PlaceDrawingArea(display);
  } else {
    CentreMousePointer(display.window);
  }
}

void MarkSdlReplay(SdlDisplay& display) {
  display.replay = true;
  if (display.window != nullptr) SDL_SetWindowTitle(display.window, kReplayTitle);
}

void CloseSdlDisplay(SdlDisplay& display) {
  DropSdlTexture(display);
  if (display.renderer != nullptr) SDL_DestroyRenderer(display.renderer);
  if (display.window != nullptr) SDL_DestroyWindow(display.window);
  const bool replay = display.replay;  // a replay stays marked on every display
  display = SdlDisplay{};
  display.replay = replay;
}

void PlaceSdlWindowWhenFramed(SdlDisplay& display) {
  if (!display.placementDue || display.window == nullptr) return;
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(display.window, &top, &left, nullptr, nullptr) != 0) {
    display.placementDue = false;  // this video driver reports no frames
    return;
  }
  // Until the frame is reported its size reads as zero; a frame without
  // borders leaves the drawing area in place already.
  if (top == 0 && left == 0) return;
  SDL_SetWindowPosition(display.window, kWindowOffset, kWindowOffset);
  display.placementDue = false;
}

void DropSdlTexture(SdlDisplay& display) {
  if (display.texture != nullptr) SDL_DestroyTexture(display.texture);
  display.texture = nullptr;
  display.textureWidth = 0;
  display.textureHeight = 0;
}

void ShowOnSdlDisplay(SdlDisplay& display, const Picture& picture, bool waitForVerticalBlank) {
  if (display.renderer == nullptr || picture.width <= 0 || picture.height <= 0) return;
  if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height) return;
  if (display.texture == nullptr || display.textureWidth != picture.width ||
      display.textureHeight != picture.height) {
    if (!MakeTexture(display, picture.width, picture.height)) return;
  }
  if (waitForVerticalBlank != display.vsync) {
    SDL_RenderSetVSync(display.renderer, waitForVerticalBlank ? 1 : 0);
    display.vsync = waitForVerticalBlank;
  }
  SDL_UpdateTexture(display.texture, nullptr, picture.pixels.data(),
                    picture.width * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
  SDL_RenderClear(display.renderer);
  SDL_RenderCopy(display.renderer, display.texture, nullptr, nullptr);
  if (display.replay) DrawSdlReplayMark(display.renderer, picture.width);
  SDL_RenderPresent(display.renderer);
}

}  // namespace zo
