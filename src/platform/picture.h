#pragma once
// A CPU-side picture: the frame the game draws and the platform shows.
#include <cstdint>
#include <vector>

namespace zo {

// Pixels are 32-bit 0xAARRGGBB values (SDL_PIXELFORMAT_ARGB8888), rows top
// to bottom, no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

inline std::uint32_t PackArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace zo
