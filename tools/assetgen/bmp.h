#pragma once
// BMP files with the 40-byte information header, no compression, rows
// stored bottom-up.
#include <cstdint>
#include <vector>

#include "art.h"
#include "bytes.h"

namespace zo::gen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// 4 bits per pixel. Palette entry i is written as given; a body pixel takes
// index bodyIndex and a background pixel index backgroundIndex. The colour
// count field equals palette.size().
Bytes EncodeIndexedBmp(const Bitmap& bitmap, const std::vector<Rgb>& palette, int bodyIndex,
                       int backgroundIndex);

// 24 bits per pixel; pixels row-major, top row first.
Bytes EncodeRgbBmp(int width, int height, const std::vector<Rgb>& pixels);

}  // namespace zo::gen
