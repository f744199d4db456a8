#pragma once
// Decoded images and sounds, and the per-pixel collision test.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zo {

// Load flags of an image (a bit set).
inline constexpr int kLoadMasked = 1;    // pixels of the mask colour (black) become transparent
inline constexpr int kLoadFiltered = 2;  // bilinear sampling when drawn at another size
inline constexpr int kSpriteMode = kLoadMasked;
inline constexpr int kPictureMode = kLoadMasked | kLoadFiltered;

// One or more equal frames of 32-bit 0xAARRGGBB pixels, alpha 0 or 255.
struct Image {
  int width = 0;   // frame size
  int height = 0;
  int frameCount = 0;
  int flags = 0;
  std::vector<std::uint32_t> pixels;  // frame after frame, each width * height, rows top down
  // Collision mask: for frames up to 64 wide, one word per row per frame,
  // bit x set when column x is solid (alpha >= 128).
  std::vector<std::uint64_t> solidRows;

  const std::uint32_t* Frame(int frame) const {
    return pixels.data() + static_cast<std::size_t>(frame) * width * height;
  }
};

// Whole picture as one frame. Empty optional when the bytes are no BMP.
std::optional<Image> LoadImage(std::span<const std::uint8_t> bmp, int flags);
// Strip cut into cells left to right, then top to bottom; frame k is cell first + k.
std::optional<Image> LoadStrip(std::span<const std::uint8_t> bmp, int cellWidth, int cellHeight,
                               int firstCell, int cellCount, int flags);

// The per-pixel part of Collide, for frames whose boxes may overlap.
bool CollideOverlapping(const Image& a, int frameA, int ax, int ay, const Image& b, int frameB, int bx, int by);

// Two images collide when some screen pixel is covered by a solid pixel of
// both, each placed top-left at its integer position showing its frame.
// Boxes apart are rejected here, inline, before any pixel is looked at: the
// bunker passes test every block against each shot and each low invader.
inline bool Collide(const Image& a, int frameA, int ax, int ay, const Image& b, int frameB, int bx, int by) {
  const std::int64_t dx = static_cast<std::int64_t>(bx) - ax;
  const std::int64_t dy = static_cast<std::int64_t>(by) - ay;
  if (dx >= a.width || -dx >= b.width || dy >= a.height || -dy >= b.height) return false;
  return CollideOverlapping(a, frameA, ax, ay, b, frameB, bx, by);
}

struct DecodedSound {
  int rate = 0;
  int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
  int channels = 0;
  std::uint32_t sampleCount = 0;  // per channel
  std::vector<std::uint8_t> data; // raw PCM as stored
};

// RIFF WAVE, PCM 8 or 16 bit. Empty optional when the bytes are not one.
std::optional<DecodedSound> DecodeWav(std::span<const std::uint8_t> wav);

}  // namespace zo
