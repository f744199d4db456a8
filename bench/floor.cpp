// The floor: the least any SDL2 program does to show a 320 x 240 picture 60
// times a second, and so what no SDL2 game can go under. It opens the same
// kind of window and renderer as the game, uploads one picture to a
// streaming texture and presents it every frame, paced the same way: a
// deadline 16, 17, 17 ms further each frame on the millisecond clock, the
// rest of the period slept away. Runs until its window is closed.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kWindowOffset = 32;
constexpr std::int64_t kRate = 60;

struct Pacing {
  std::int64_t period = 1000 / kRate;
  std::int64_t remainder = 1000 - (1000 / kRate) * kRate;
  std::int64_t accumulator = 0;
  std::int64_t deadline = 0;
};

void Pace(Pacing& pacing) {
  pacing.deadline += pacing.period;
  pacing.accumulator += pacing.remainder;
  if (pacing.accumulator >= kRate) {
    pacing.accumulator -= kRate;
    pacing.deadline += 1;
  }
  const std::int64_t now = static_cast<std::int64_t>(SDL_GetTicks64());
  if (pacing.deadline > now) {
    SDL_Delay(static_cast<Uint32>(pacing.deadline - now));
  } else {
    pacing.deadline = now;
  }
}

bool CloseRequested() {
  SDL_Event event;
  bool close = false;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) close = true;
  }
  return close;
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("floor", kWindowOffset, kWindowOffset, kWidth, kHeight, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return 1;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (texture == nullptr) return 1;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);

  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      picture[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | static_cast<std::uint32_t>(x << 16 | y << 8);
    }
  }
  Pacing pacing;
  pacing.deadline = static_cast<std::int64_t>(SDL_GetTicks64());
  while (!CloseRequested()) {
    Pace(pacing);
    SDL_UpdateTexture(texture, nullptr, picture.data(), kWidth * static_cast<int>(sizeof(std::uint32_t)));
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
