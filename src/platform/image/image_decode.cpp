// The embedded BMP pictures cut into frames of ARGB pixels with the
// mask applied, and the per-row solid masks used by Collide.
#include "platform/image/bmp_decode.h"
#include "platform/image/image.h"

namespace zo {

namespace {

constexpr std::uint32_t kAlphaMask = 0xFF000000u;
constexpr int kMaskWordBits = 64;

// Masked: black becomes fully transparent, everything else fully opaque.
// Unmasked: everything opaque.
void ApplyMask(std::vector<std::uint32_t>& pixels, int flags) {
  // In masked mode, 0x00000000 and 0xFF000000 both become 0 (transparent), while 0x00010000
  // becomes 0xFF010000. Any incoming alpha is discarded in both modes.
  for (std::uint32_t& p : pixels) {
    const std::uint32_t rgb = p & ~kAlphaMask;
    p = ((flags & kLoadMasked) && rgb == 0) ? 0u : (rgb | kAlphaMask);
  }
}

void BuildSolidRows(Image& image) {
  image.solidRows.clear();
  // Frames wider than 64 get no masks, so HasMasks fails in CollideOverlapping and it compares
  // pixels instead. A 64-bit word holds exactly one bit per column up to that width.
  if (image.width > kMaskWordBits) return;
  image.solidRows.reserve(static_cast<std::size_t>(image.frameCount) * image.height);
  for (int f = 0; f < image.frameCount; ++f) {
    const std::uint32_t* frame = image.Frame(f);
    for (int y = 0; y < image.height; ++y) {
      std::uint64_t bits = 0;
      for (int x = 0; x < image.width; ++x) {
        // Masks are built after ApplyMask, so alpha here is only 0 or 255.
        if ((frame[y * image.width + x] >> 24) >= 128) bits |= std::uint64_t{1} << x;
      }
      image.solidRows.push_back(bits);
    }
  }
}

}  // namespace

std::optional<Image> LoadStrip(std::span<const std::uint8_t> bmp, int cellWidth, int cellHeight,
                               int firstCell, int cellCount, int flags) {
  if (cellWidth <= 0 || cellHeight <= 0 || firstCell < 0 || cellCount <= 0) return std::nullopt;
  std::optional<DecodedBmp> picture = DecodeBmp(bmp);
  if (!picture) return std::nullopt;
  // Cells that do not fit whole are dropped. A 100 x 30 picture cut into 32 x 16 cells has 3 per
  // row and 1 row, so 3 cells; asking for first cell 1 with a count of 3 fails.
  const int perRow = picture->width / cellWidth;
  const int cells = perRow * (picture->height / cellHeight);
  if (cells < firstCell + cellCount) return std::nullopt;

  Image image;
  image.width = cellWidth;
  image.height = cellHeight;
  image.frameCount = cellCount;
  image.flags = flags;
  image.pixels.reserve(static_cast<std::size_t>(cellWidth) * cellHeight * cellCount);
  for (int k = 0; k < cellCount; ++k) {
    const int cell = firstCell + k;
    // With 3 cells per row, cell 5 sits at column 2, row 1: left is 2 * cellWidth and top is
    // cellHeight.
    const int left = (cell % perRow) * cellWidth;
    const int top = (cell / perRow) * cellHeight;
    for (int y = 0; y < cellHeight; ++y) {
      const std::uint32_t* row = picture->pixels.data() + static_cast<std::size_t>(top + y) * picture->width + left;
      image.pixels.insert(image.pixels.end(), row, row + cellWidth);
    }
  }
  // The mask is applied after cutting, so only the chosen cells are converted.
  ApplyMask(image.pixels, flags);
  BuildSolidRows(image);
  return image;
}

std::optional<Image> LoadImage(std::span<const std::uint8_t> bmp, int flags) {
  std::optional<DecodedBmp> picture = DecodeBmp(bmp);
  if (!picture) return std::nullopt;
  Image image;
  image.width = picture->width;
  image.height = picture->height;
  image.frameCount = 1;
  image.flags = flags;
  // The decoded pixels are moved in whole rather than copied row by row, since the picture is used
  // as one frame.
  image.pixels = std::move(picture->pixels);
  ApplyMask(image.pixels, flags);
  BuildSolidRows(image);
  return image;
}

}  // namespace zo
