#include "display/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/font.h"

// How a real position becomes pixels: a logical position p maps to the
// display coordinate p * scale, and a span [p0, p1) covers the display pixels
// whose centres (i + 0.5) lie inside it, that is i from ceil(p0 * scale - 0.5)
// to ceil(p1 * scale - 0.5) - 1. At scale 1 a whole-number position lands on
// that pixel, and 119.875 lands on 120.
//
// The pixel loops are our own rather than SDL's software blitter: it truncates
// float positions toward zero and blends with its own rounding, and the game
// needs the exact rules below on both the screen and the runner's pictures.

namespace zo {

namespace {

struct Span {
  int first = 0;
  int end = 0;  // one past the last
};

Span Cover(double p0, double p1) {
  return Span{static_cast<int>(std::ceil(p0 - 0.5)), static_cast<int>(std::ceil(p1 - 0.5))};
}

int AlphaByte(const RenderState& state) { return static_cast<int>(static_cast<double>(state.alpha) * 255.0); }

// colour x current colour / 255 per channel, blended by alpha (0..255):
// result = source x alpha + destination x (1 - alpha), rounded to nearest.
inline std::uint32_t Shade(std::uint32_t src, std::uint32_t dst, const RenderState& state, int alpha) {
  const std::uint32_t r = ((src >> 16) & 255u) * state.red / 255u;
  const std::uint32_t g = ((src >> 8) & 255u) * state.green / 255u;
  const std::uint32_t b = (src & 255u) * state.blue / 255u;
  if (state.blend == BlendMode::Masked || alpha >= 255) return PackArgb(255, r, g, b);
  const std::uint32_t a = static_cast<std::uint32_t>(alpha);
  const std::uint32_t na = 255u - a;
  const std::uint32_t dr = (dst >> 16) & 255u, dg = (dst >> 8) & 255u, db = dst & 255u;
  return PackArgb(255, (r * a + dr * na + 127u) / 255u, (g * a + dg * na + 127u) / 255u,
                  (b * a + db * na + 127u) / 255u);
}

inline void Plot(Canvas& canvas, int x, int y, std::uint32_t src, int alpha) {
  std::uint32_t& dst = canvas.picture.pixels[static_cast<std::size_t>(y) * canvas.picture.width + x];
  dst = Shade(src, dst, canvas.state, alpha);
}

bool IsWhite(const RenderState& state) { return state.red == 255 && state.green == 255 && state.blue == 255; }

std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {  // w in 0..256
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 255u, cb = (b >> shift) & 255u;
    out |= ((ca * (256u - w) + cb * w + 128u) >> 8) << shift;
  }
  return out;
}

// Bilinear sample of a frame at texel coordinates (u, v), texel centres at +0.5.
std::uint32_t SampleBilinear(const Image& image, int frame, double u, double v) {
  const std::uint32_t* px = image.Frame(frame);
  u -= 0.5;
  v -= 0.5;
  const int u0 = static_cast<int>(std::floor(u));
  const int v0 = static_cast<int>(std::floor(v));
  const std::uint32_t wu = static_cast<std::uint32_t>(std::lround((u - u0) * 256.0));
  const std::uint32_t wv = static_cast<std::uint32_t>(std::lround((v - v0) * 256.0));
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    return px[static_cast<std::size_t>(y) * image.width + x];
  };
  const std::uint32_t top = Lerp(at(u0, v0), at(u0 + 1, v0), wu);
  const std::uint32_t bottom = Lerp(at(u0, v0 + 1), at(u0 + 1, v0 + 1), wu);
  return Lerp(top, bottom, wv);
}

// Draws a frame over the display rectangle [x0, x1) x [y0, y1) (display units).
void DrawStretched(Canvas& canvas, const Image& image, int frame, double x0, double y0, double x1,
                   double y1) {
  if (image.frameCount <= frame || frame < 0 || x1 <= x0 || y1 <= y0) return;
  const int alpha = AlphaByte(canvas.state);
  if (alpha <= 0 && canvas.state.blend == BlendMode::Alpha) return;
  const Span xs = Cover(x0, x1), ys = Cover(y0, y1);
  const int firstX = std::max(xs.first, 0), endX = std::min(xs.end, canvas.picture.width);
  const int firstY = std::max(ys.first, 0), endY = std::min(ys.end, canvas.picture.height);
  const double texelsPerPixelX = image.width / (x1 - x0);
  const double texelsPerPixelY = image.height / (y1 - y0);
  const bool filtered = (image.flags & kLoadFiltered) != 0 &&
                        (xs.end - xs.first != image.width || ys.end - ys.first != image.height);
  const std::uint32_t* px = image.Frame(frame);
  for (int y = firstY; y < endY; ++y) {
    const double v = (y + 0.5 - y0) * texelsPerPixelY;
    const int ty = std::clamp(static_cast<int>(v), 0, image.height - 1);
    for (int x = firstX; x < endX; ++x) {
      const double u = (x + 0.5 - x0) * texelsPerPixelX;
      std::uint32_t src;
      if (filtered) {
        src = SampleBilinear(image, frame, u, v);
      } else {
        src = px[static_cast<std::size_t>(ty) * image.width + std::clamp(static_cast<int>(u), 0, image.width - 1)];
      }
      if ((src >> 24) == 0) continue;
      Plot(canvas, x, y, src, alpha);
    }
  }
}

// A filtered picture drawn at the origin at its own logical size over the
// whole display: prepared once per display opening, then copied or blended.
const Picture* PreparedFor(Canvas& canvas, const Image& image) {
  for (const PreparedPicture& p : canvas.prepared) {
    if (p.source == &image) return &p.scaled;
  }
  PreparedPicture prepared;
  prepared.source = &image;
  Canvas scratch;
  ResetCanvas(scratch, canvas.picture.width, canvas.picture.height, canvas.stretch);
  scratch.state.blend = BlendMode::Masked;
  DrawStretched(scratch, image, 0, 0.0, 0.0, image.width * scratch.scaleX, image.height * scratch.scaleY);
  prepared.scaled = std::move(scratch.picture);
  canvas.prepared.push_back(std::move(prepared));
  return &canvas.prepared.back().scaled;
}

bool CoversDisplay(const Canvas& canvas, const Image& image, float x, float y) {
  return x == 0.0f && y == 0.0f && image.frameCount == 1 && (image.flags & kLoadFiltered) != 0 &&
         std::lround(image.width * canvas.scaleX) == canvas.picture.width &&
         std::lround(image.height * canvas.scaleY) == canvas.picture.height;
}

void DrawPrepared(Canvas& canvas, const Picture& prepared) {
  const int alpha = AlphaByte(canvas.state);
  if (IsWhite(canvas.state) && (alpha >= 255 || canvas.state.blend == BlendMode::Masked)) {
    // Opaque and untinted: a plain copy.
    std::memcpy(canvas.picture.pixels.data(), prepared.pixels.data(), prepared.pixels.size() * sizeof(std::uint32_t));
    return;
  }
  if (alpha <= 0) return;
  for (std::size_t i = 0; i < prepared.pixels.size(); ++i) {
    canvas.picture.pixels[i] = Shade(prepared.pixels[i], canvas.picture.pixels[i], canvas.state, alpha);
  }
}

}  // namespace

void ResetCanvas(Canvas& canvas, int displayWidth, int displayHeight, bool stretch) {
  canvas.picture.width = displayWidth;
  canvas.picture.height = displayHeight;
  canvas.picture.pixels.assign(static_cast<std::size_t>(displayWidth) * displayHeight, PackArgb(255, 0, 0, 0));
  canvas.state = RenderState{};
  canvas.stretch = stretch;
  canvas.scaleX = stretch ? displayWidth / 320.0 : 1.0;
  canvas.scaleY = stretch ? displayHeight / 240.0 : 1.0;
  canvas.prepared.clear();
}

void SetBlendMode(Canvas& canvas, BlendMode mode) { canvas.state.blend = mode; }

void SetColour(Canvas& canvas, int red, int green, int blue) {
  canvas.state.red = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
  canvas.state.green = static_cast<std::uint8_t>(std::clamp(green, 0, 255));
  canvas.state.blue = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
}

void SetAlpha(Canvas& canvas, float alpha) {
  canvas.state.alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

void SetLineWidth(Canvas& canvas, float width) { canvas.state.lineWidth = width; }

void ClearScreen(Canvas& canvas) {
  std::fill(canvas.picture.pixels.begin(), canvas.picture.pixels.end(), PackArgb(255, 0, 0, 0));
}

void DrawImage(Canvas& canvas, const Image& image, int frame, float x, float y) {
  if (CoversDisplay(canvas, image, x, y)) {
    DrawPrepared(canvas, *PreparedFor(canvas, image));
    return;
  }
  DrawImageSized(canvas, image, frame, x, y, static_cast<float>(image.width), static_cast<float>(image.height));
}

void DrawImageSized(Canvas& canvas, const Image& image, int frame, float x, float y, float width, float height) {
  const double sx = canvas.scaleX, sy = canvas.scaleY;
  DrawStretched(canvas, image, frame, x * sx, y * sy, (static_cast<double>(x) + width) * sx,
                (static_cast<double>(y) + height) * sy);
}

void DrawText(Canvas& canvas, std::string_view text, float x, float y) {
  const int alpha = AlphaByte(canvas.state);
  if (alpha <= 0 && canvas.state.blend == BlendMode::Alpha) return;
  const double sx = canvas.scaleX, sy = canvas.scaleY;
  double penX = x;
  for (const char ch : text) {
    const int code = static_cast<unsigned char>(ch);
    if (code < kFirstGlyph || code >= kFirstGlyph + kGlyphCount) continue;
    const auto& glyph = kFontGlyphs[code - kFirstGlyph];
    const Span xs = Cover(penX * sx, (penX + kGlyphWidth) * sx);
    const Span ys = Cover(y * sy, (static_cast<double>(y) + kGlyphHeight) * sy);
    for (int py = std::max(ys.first, 0); py < std::min(ys.end, canvas.picture.height); ++py) {
      const int row = std::clamp(static_cast<int>((py + 0.5 - y * sy) / sy), 0, kGlyphHeight - 1);
      for (int px = std::max(xs.first, 0); px < std::min(xs.end, canvas.picture.width); ++px) {
        const int column = std::clamp(static_cast<int>((px + 0.5 - penX * sx) / sx), 0, kGlyphWidth - 1);
        if (glyph[row] & (0x80 >> column)) Plot(canvas, px, py, 0xFFFFFFFFu, alpha);
      }
    }
    penX += kGlyphWidth;
  }
}

void DrawLine(Canvas& canvas, float x0, float y0, float x1, float y1) {
  const int alpha = AlphaByte(canvas.state);
  if (alpha <= 0 && canvas.state.blend == BlendMode::Alpha) return;
  const double sx = canvas.scaleX, sy = canvas.scaleY;
  const double half = canvas.state.lineWidth / 2.0;
  // A line covers its end pixels: the span runs to the far edge of the last one.
  const double left = std::min(x0, x1), right = std::max(x0, x1) + 1.0;
  const double top = std::min(y0, y1), bottom = std::max(y0, y1) + 1.0;
  Span xs, ys;
  if (y0 == y1) {
    xs = Cover(left * sx, right * sx);
    ys = Cover(y0 * sy - half, y0 * sy + half);
  } else if (x0 == x1) {
    xs = Cover(x0 * sx - half, x0 * sx + half);
    ys = Cover(top * sy, bottom * sy);
  } else {
    return;  // the game draws only horizontal lines
  }
  for (int y = std::max(ys.first, 0); y < std::min(ys.end, canvas.picture.height); ++y) {
    for (int x = std::max(xs.first, 0); x < std::min(xs.end, canvas.picture.width); ++x) {
      Plot(canvas, x, y, 0xFFFFFFFFu, alpha);
    }
  }
}

}  // namespace zo
