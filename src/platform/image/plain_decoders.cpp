/*
 * Reads BMP and WAV data from memory with no outside library. DecodeBmp accepts uncompressed 4-,
 * 8- and 24-bit pictures stored in either row order and returns them top down as opaque ARGB.
 * DecodeWav walks the RIFF chunks for a PCM format chunk and the data chunk after it. Both check
 * offsets against the span size before reading. Anything outside the supported forms gets an empty
 * optional.
 */
#include "platform/image/bmp_decode.h"
#include "platform/image/image.h"

#include <cstdlib>
#include <string_view>

namespace zo {

namespace {

// The file header is 14 bytes: tag, file size, two reserved words, and the pixel data offset at
// byte 10.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // the smallest header read: BITMAPINFOHEADER
// Caps each side, which keeps width * bits and stride * rows small enough to compute without
// overflow.
constexpr std::int32_t kLargestSide = 16384;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Little-endian, as both formats store their fields. Callers check that the bytes lie inside the
// span first.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return kOpaque | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

// Compares byte by byte, and returns false rather than reading past the end when the span is too
// short.
bool Tag(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  if (at + tag.size() > b.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (b[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

// Palette index of pixel x in a row of 4 or 8 bits per pixel.
std::uint32_t IndexAt(const std::uint8_t* row, int x, int bits) {
  // In 4-bit rows the high nibble is the left pixel, so byte 0xAB gives index 0xA at x 0 and 0xB
  // at x 1.
  if (bits == 8) return row[x];
  const std::uint8_t pair = row[x / 2];
  return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

}  // namespace

std::optional<DecodedBmp> DecodeBmp(std::span<const std::uint8_t> bmp) {
  // 54 bytes, the file header plus the smallest accepted info header, covers every fixed field
  // read below.
  if (bmp.size() < kFileHeaderSize + kInfoHeaderSize || !Tag(bmp, 0, "BM")) return std::nullopt;
  const std::size_t dataOffset = U32(bmp, 10);
  const std::uint32_t headerSize = U32(bmp, 14);
  // Height is signed: positive means rows are stored bottom up, negative means top down.
  const auto width = static_cast<std::int32_t>(U32(bmp, 18));
  const auto height = static_cast<std::int32_t>(U32(bmp, 22));
  const std::uint32_t bits = U16(bmp, 28);
  const std::uint32_t compression = U32(bmp, 30);
  const std::uint32_t coloursUsed = U32(bmp, 46);
  // Only uncompressed data (compression 0) is read. Larger headers are accepted and skipped
  // through headerSize.
  if (headerSize < kInfoHeaderSize || compression != 0) return std::nullopt;
  if (bits != 4 && bits != 8 && bits != 24) return std::nullopt;
  if (width <= 0 || width > kLargestSide || height == 0 || height < -kLargestSide || height > kLargestSide) {
    return std::nullopt;
  }
  const int rows = std::abs(height);
  const bool bottomUp = height > 0;

  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    // A coloursUsed of 0 means a full palette: 16 entries for 4 bits, 256 for 8.
    const std::uint32_t entries = coloursUsed != 0 ? coloursUsed : (1u << bits);
    if (entries > (1u << bits)) return std::nullopt;
    // The palette follows the info header whatever its size, as 4-byte entries of blue, green, red
    // and one unused byte.
    const std::size_t paletteAt = kFileHeaderSize + headerSize;
    if (paletteAt + 4 * static_cast<std::size_t>(entries) > bmp.size()) return std::nullopt;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::size_t at = paletteAt + 4 * i;
      palette.push_back(Rgb(bmp[at + 2], bmp[at + 1], bmp[at]));
    }
  }
  // Rows are padded to 4 bytes. Width 10 at 24 bits is 30 bytes, rounded up to 32; width 3 at 4
  // bits is 12 bits, stored in 4 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // Written as a subtraction after the offset check so the sum cannot overflow.
  if (dataOffset > bmp.size() || stride * rows > bmp.size() - dataOffset) return std::nullopt;

  DecodedBmp picture;
  picture.width = width;
  picture.height = rows;
  picture.pixels.resize(static_cast<std::size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    // Bottom-up files store the picture's top row last, so output row 0 reads stored row rows - 1.
    const std::uint8_t* row = bmp.data() + dataOffset + stride * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
    std::uint32_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (bits == 24) {
        out[x] = Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        continue;
      }
      const std::uint32_t index = IndexAt(row, x, static_cast<int>(bits));
      // One bad index fails the whole decode, not just that pixel.
      if (index >= palette.size()) return std::nullopt;  // a colour outside the palette
      out[x] = palette[index];
    }
  }
  return picture;
}

std::optional<DecodedSound> DecodeWav(std::span<const std::uint8_t> wav) {
  // The 12 bytes are the RIFF tag, its size field (not checked) and the WAVE tag.
  if (wav.size() < 12 || !Tag(wav, 0, "RIFF") || !Tag(wav, 8, "WAVE")) return std::nullopt;
  DecodedSound sound;
  std::uint32_t blockAlign = 0;
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    // Each chunk header is a 4-byte tag followed by a 4-byte length.
    const std::size_t length = U32(wav, at + 4);
    const std::size_t body = at + 8;
    if (Tag(wav, at, "fmt ")) {
      if (length < 16 || body + 16 > wav.size()) return std::nullopt;
      if (U16(wav, body) != 1) return std::nullopt;  // PCM only
      sound.channels = static_cast<int>(U16(wav, body + 2));
      sound.rate = static_cast<int>(U32(wav, body + 4));
      blockAlign = U16(wav, body + 12);
      sound.bitsPerSample = static_cast<int>(U16(wav, body + 14));
      const bool sizesFit = sound.bitsPerSample == 8 || sound.bitsPerSample == 16;
      // The block align must be one frame across all channels, for example 2 * 16 / 8 = 4 bytes
      // for 16-bit stereo. This also keeps it nonzero for the division below.
      if (!sizesFit || sound.channels < 1 || sound.rate <= 0 ||
          blockAlign != static_cast<std::uint32_t>(sound.channels * sound.bitsPerSample / 8)) {
        return std::nullopt;
      }
    } else if (Tag(wav, at, "data")) {
      if (blockAlign == 0) return std::nullopt;  // no format chunk before the data
      // A data chunk that claims more than the file holds keeps what is there,
      // in whole sample frames.
      const std::size_t available = std::min(length, wav.size() - body);
      // With 10 bytes available and a blockAlign of 4, this gives 2 frames and keeps 8 bytes; the
      // partial frame at the end is dropped.
      const std::size_t frames = available / blockAlign;
      sound.sampleCount = static_cast<std::uint32_t>(frames);
      // The first data chunk ends the walk, and nothing after it is looked at.
      sound.data.assign(wav.begin() + static_cast<std::ptrdiff_t>(body),
                        wav.begin() + static_cast<std::ptrdiff_t>(body + frames * blockAlign));
      return sound;
    }
    // A chunk of length 7 at offset 12 leads to the next chunk at 12 + 8 + 7 + 1 = 28. Chunks with
    // other tags are skipped this way.
    at = body + length + (length & 1);  // chunks are padded to an even size
  }
  // Reached when no data chunk is found; a format chunk on its own is not enough.
  return std::nullopt;
}

}  // namespace zo
