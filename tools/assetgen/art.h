#pragma once
// Text art: one character per pixel, '#' for a white (body) pixel and '.'
// for a black (background) pixel, one line per pixel row.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zo::gen {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> on;  // row-major, top row first; 1 = body
};

// Reads a sprite drawing; stops the program with a message on a malformed file
// or one whose size differs from the expected size.
Bitmap ReadSprite(const std::string& path, int width, int height);

// The font drawing: 96 cells of 8 x 16 for codes 32..127, each introduced by a
// line "@ <code> <label>". Row r of glyph c is returned with bit 7 = column 0.
using FontGlyphs = std::array<std::array<std::uint8_t, 16>, 96>;
FontGlyphs ReadFont(const std::string& path);

[[noreturn]] void Fail(const std::string& message);

}  // namespace zo::gen
