/*
 * Builds uncompressed BMP files in memory, either 4-bit palette images from a Bitmap or 24-bit
 * colour images from an Rgb list. Both encoders first call PutHeaders for the 14-byte file header
 * and the 40-byte information header, then write the palette if there is one, then the pixel rows
 * from the bottom row up. Every row is padded to the length RowStride gives.
 */
#include "bmp.h"

namespace zo::gen {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void PutHeaders(Bytes& out, int width, int height, int bitsPerPixel, std::uint32_t paletteEntries,
                std::uint32_t imageSize) {
  // The pixels start after both headers and 4 bytes per palette entry: a 16-colour palette gives
  // 14 + 40 + 64 = 118.
  const std::uint32_t dataOffset = kFileHeaderSize + kInfoHeaderSize + 4 * paletteEntries;
  PutTag(out, "BM");
  PutU32(out, dataOffset + imageSize);  // file size
  PutU32(out, 0);                       // reserved
  PutU32(out, dataOffset);
  PutU32(out, kInfoHeaderSize);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
  PutU16(out, 1);                                   // planes
  PutU16(out, static_cast<std::uint32_t>(bitsPerPixel));
  PutU32(out, 0);  // BI_RGB
  PutU32(out, imageSize);
  PutU32(out, 2835);  // 72 dpi
  PutU32(out, 2835);
  PutU32(out, paletteEntries);  // colours used
  PutU32(out, 0);               // colours important: all
}

std::uint32_t RowStride(int width, int bitsPerPixel) {
  // Rounds the row's bits up to a multiple of 32, so the byte count is a multiple of 4: width 5 at
  // 4 bits is 20 bits, giving 4 bytes; at 24 bits it is 120 bits, giving 16 bytes.
  return static_cast<std::uint32_t>((width * bitsPerPixel + 31) / 32 * 4);
}

}  // namespace

Bytes EncodeIndexedBmp(const Bitmap& bitmap, const std::vector<Rgb>& palette, int bodyIndex,
                       int backgroundIndex) {
  const std::uint32_t stride = RowStride(bitmap.width, 4);
  Bytes out;
  PutHeaders(out, bitmap.width, bitmap.height, 4, static_cast<std::uint32_t>(palette.size()),
             stride * static_cast<std::uint32_t>(bitmap.height));
  for (const Rgb& c : palette) {
    PutU8(out, c.b);
    PutU8(out, c.g);
    PutU8(out, c.r);
    PutU8(out, 0);
  }
  for (int y = bitmap.height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < bitmap.width; ++x) {
      const int index = bitmap.on[static_cast<std::size_t>(y * bitmap.width + x)] ? bodyIndex : backgroundIndex;
      // Two pixels share each byte, the even column in the high four bits: indexes 1 then 0 give
      // 0x10.
      row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes EncodeRgbBmp(int width, int height, const std::vector<Rgb>& pixels) {
  const std::uint32_t stride = RowStride(width, 24);
  Bytes out;
  PutHeaders(out, width, height, 24, 0, stride * static_cast<std::uint32_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) {
      const Rgb& c = pixels[static_cast<std::size_t>(y * width + x)];
      PutU8(out, c.b);
      PutU8(out, c.g);
      PutU8(out, c.r);
    }
    // Pads the row with zeros up to the stride: width 5 writes 15 colour bytes, then one zero.
    for (; written < stride; ++written) PutU8(out, 0);
  }
  return out;
}

}  // namespace zo::gen
