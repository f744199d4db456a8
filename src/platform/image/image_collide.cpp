// The per-pixel collision test. Sprites up to 64 wide compare whole rows at
// once through their solid masks; wider images fall back to pixels.
#include <algorithm>

#include "platform/image/image.h"

namespace zo {

namespace {

bool SolidPixel(const Image& image, int frame, int x, int y) {
  return (image.Frame(frame)[y * image.width + x] >> 24) >= 128;
}

bool HasMasks(const Image& image) {
  return image.solidRows.size() == static_cast<std::size_t>(image.frameCount) * image.height;
}

}  // namespace

bool CollideOverlapping(const Image& a, int frameA, int ax, int ay, const Image& b, int frameB, int bx, int by) {
  if (frameA < 0 || frameA >= a.frameCount || frameB < 0 || frameB >= b.frameCount) return false;
  const int left = std::max(ax, bx);
  const int right = std::min(ax + a.width, bx + b.width);
  if (left >= right) return false;
  const int top = std::max(ay, by);
  const int bottom = std::min(ay + a.height, by + b.height);
  if (top >= bottom) return false;

  if (HasMasks(a) && HasMasks(b)) {
    // Row words: bit x is column x of the frame. Shift the one further left
    // so both line up on the other's columns; overlap keeps |dx| below 64.
    const std::uint64_t* rowsA = a.solidRows.data() + static_cast<std::size_t>(frameA) * a.height + (top - ay);
    const std::uint64_t* rowsB = b.solidRows.data() + static_cast<std::size_t>(frameB) * b.height + (top - by);
    const int dx = bx - ax;
    const int rows = bottom - top;
    if (dx >= 0) {
      for (int i = 0; i < rows; ++i) {
        if ((rowsA[i] >> dx) & rowsB[i]) return true;
      }
    } else {
      for (int i = 0; i < rows; ++i) {
        if (rowsA[i] & (rowsB[i] >> -dx)) return true;
      }
    }
    return false;
  }

  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (SolidPixel(a, frameA, x - ax, y - ay) && SolidPixel(b, frameB, x - bx, y - by)) return true;
    }
  }
  return false;
}

}  // namespace zo
