/*
 * Builds an in-memory 24-bit BMP file from rows of characters, one pixel per character. The width
 * comes from the first row, and the rows are written bottom-up, each padded to a multiple of four
 * bytes.
 */
#pragma once
// Small 24-bit BMP pictures drawn as text, for image loading and collision
// tests: '#' white, '.' black, ',' near-black (1, 1, 1), 'r' red.
#include <cstdint>
#include <string>
#include <vector>

namespace zo::test {

inline std::vector<std::uint8_t> BmpFromArt(const std::vector<std::string>& rows) {
  const int width = static_cast<int>(rows.front().size());
  const int height = static_cast<int>(rows.size());
  // Rounds each row's bytes up to a multiple of four: a width of 5 gives 15 bytes and a stride of
  // 16.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> out;
  // Writes v little-endian, lowest byte first.
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  out.push_back('B');
  out.push_back('M');
  // The file size is the 54-byte header plus the padded pixel rows.
  put(54 + stride * height, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(static_cast<std::uint32_t>(stride * height), 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // BMP stores the bottom row first, so the last string is written first.
  for (int y = height - 1; y >= 0; --y) {
    for (char c : rows[static_cast<std::size_t>(y)]) {
      // Any character not listed gives black.
      const std::uint32_t rgb = c == '#' ? 0xFFFFFF : c == ',' ? 0x010101 : c == 'r' ? 0xFF0000 : 0;
      put(rgb & 0xFF, 1);          // blue
      put((rgb >> 8) & 0xFF, 1);   // green
      put(rgb >> 16, 1);           // red
    }
    for (int pad = width * 3; pad < stride; ++pad) put(0, 1);
  }
  return out;
}

}  // namespace zo::test
