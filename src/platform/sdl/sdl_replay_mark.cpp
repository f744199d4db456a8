#include "platform/sdl/sdl_replay_mark.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zo {

namespace {

// "REPLAY" in a 3 x 5 pixel hand-drawn face: each letter five rows of three
// bits, the high bit on the left. A face of its own keeps the mark out of
// the game's font and drawing.
constexpr std::array<std::array<std::uint8_t, 5>, 6> kLetters = {{
    {0b110, 0b101, 0b110, 0b101, 0b101},  // R
    {0b111, 0b100, 0b110, 0b100, 0b111},  // E
    {0b110, 0b101, 0b110, 0b100, 0b100},  // P
    {0b100, 0b100, 0b100, 0b100, 0b111},  // L
    {0b010, 0b101, 0b111, 0b101, 0b101},  // A
    {0b101, 0b101, 0b010, 0b010, 0b010},  // Y
}};

}  // namespace

void DrawSdlReplayMark(SDL_Renderer* renderer, int width) {
  const int cell = width >= 640 ? width / 320 : 1;
  const int margin = 2 * cell;
  const int textWidth = (4 * static_cast<int>(kLetters.size()) - 1) * cell;
  const int left = width - margin - textWidth;
  const SDL_Rect box{left - cell, margin - cell, textWidth + 2 * cell, 7 * cell};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 160);
  SDL_RenderFillRect(renderer, &box);
  std::vector<SDL_Rect> pixels;
  for (std::size_t letter = 0; letter < kLetters.size(); ++letter) {
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        if ((kLetters[letter][static_cast<std::size_t>(row)] >> (2 - column) & 1) == 0) continue;
        pixels.push_back(SDL_Rect{left + (static_cast<int>(letter) * 4 + column) * cell, margin + row * cell, cell, cell});
      }
    }
  }
  SDL_SetRenderDrawColor(renderer, 255, 96, 64, 255);
  SDL_RenderFillRects(renderer, pixels.data(), static_cast<int>(pixels.size()));
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

}  // namespace zo
