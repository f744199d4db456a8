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
//
// Every draw call works out once what is the same for all its pixels (the
// colour and alpha, which texel each display column and row shows) and then
// walks whole rows; an opaque untinted picture is copied, not blended.

namespace zo {

namespace {

struct Span {
  int first = 0;
  int end = 0;  // one past the last
};

Span Cover(double p0, double p1) {
  return Span{static_cast<int>(std::ceil(p0 - 0.5)), static_cast<int>(std::ceil(p1 - 0.5))};
}

// The visible part of a span.
Span Clip(Span span, int size) { return Span{std::max(span.first, 0), std::min(span.end, size)}; }

int AlphaByte(const RenderState& state) { return static_cast<int>(static_cast<double>(state.alpha) * 255.0); }

bool IsWhite(const RenderState& state) { return state.red == 255 && state.green == 255 && state.blue == 255; }

// Nothing shows: blending at an alpha of 0.
bool Invisible(const RenderState& state, int alpha) { return alpha <= 0 && state.blend == BlendMode::Alpha; }

// The current colour and alpha of one draw call. A pixel's colour is its own
// times the current colour / 255 per channel; masked drawing or a whole alpha
// puts that colour in place, otherwise it is blended:
// result = source x alpha + destination x (1 - alpha), rounded to nearest.
struct Ink {
  std::uint32_t red = 255;
  std::uint32_t green = 255;
  std::uint32_t blue = 255;
  std::uint32_t alpha = 255;  // 0..255
  bool white = true;
  bool replaces = true;
};

Ink InkOf(const RenderState& state, int alpha) {
  Ink ink;
  ink.red = state.red;
  ink.green = state.green;
  ink.blue = state.blue;
  ink.white = IsWhite(state);
  ink.replaces = state.blend == BlendMode::Masked || alpha >= 255;
  ink.alpha = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
  return ink;
}

inline std::uint32_t Tint(std::uint32_t src, const Ink& ink) {
  if (ink.white) return src | 0xFF000000u;
  return PackArgb(255, ((src >> 16) & 255u) * ink.red / 255u, ((src >> 8) & 255u) * ink.green / 255u,
                  (src & 255u) * ink.blue / 255u);
}

// Blending toward one colour at one alpha, with the colour's share worked
// out once: (colour x a + destination x (255 - a) + 127) / 255 per channel,
// red and blue side by side in one word. Each sum stays below 65,535, where
// v / 255 == (v + 1 + v / 256) / 256.
struct Wash {
  std::uint32_t redBlue = 0;
  std::uint32_t green = 0;
  std::uint32_t keep = 255;  // 255 - a
};

inline Wash WashOf(std::uint32_t colour, std::uint32_t a) {
  return Wash{(colour & 0xFF00FFu) * a + 0x7F007Fu, ((colour >> 8) & 255u) * a + 0x7Fu, 255u - a};
}

inline std::uint32_t Apply(const Wash& wash, std::uint32_t dst) {
  std::uint32_t rb = wash.redBlue + (dst & 0xFF00FFu) * wash.keep;
  std::uint32_t g = wash.green + ((dst >> 8) & 255u) * wash.keep;
  rb = ((rb + 0x10001u + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  g = (g + 1u + (g >> 8)) >> 8;
  return 0xFF000000u | rb | (g << 8);
}

inline std::uint32_t Blend(std::uint32_t colour, std::uint32_t dst, std::uint32_t a) {
  return Apply(WashOf(colour, a), dst);
}

inline std::uint32_t Shade(std::uint32_t src, std::uint32_t dst, const Ink& ink) {
  const std::uint32_t colour = Tint(src, ink);
  return ink.replaces ? colour : Blend(colour, dst, ink.alpha);
}

// What a white pixel becomes in one draw call: sprites are white on
// transparent, so this is worked out once per call, not per pixel.
struct WhiteInk {
  std::uint32_t colour = 0;  // white times the current colour
  Wash wash;                 // blending toward it
};

WhiteInk WhiteInkOf(const Ink& ink) {
  const std::uint32_t colour = Tint(0xFFFFFFFFu, ink);
  return WhiteInk{colour, WashOf(colour, ink.alpha)};
}

// One display row of a picture at its own size: dst[i] shows src[i];
// pixels whose alpha is 0 leave the row as it was.
template <bool kReplaces>
void ShadeStraight(std::uint32_t* dst, const std::uint32_t* src, int count, const Ink& ink, const WhiteInk& white) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t s = src[i], d = dst[i];
    if (s == 0xFFFFFFFFu || (s >> 24) == 0) {
      const std::uint32_t out = kReplaces ? white.colour : Apply(white.wash, d);
      dst[i] = (s >> 24) != 0 ? out : d;
    } else {
      const std::uint32_t colour = Tint(s, ink);
      dst[i] = kReplaces ? colour : Blend(colour, d, ink.alpha);
    }
  }
}

// One display row of a picture at another size, as runs of display pixels
// that show the same texel: runs[2k] is the texel, runs[2k + 1] how many.
template <bool kReplaces>
void ShadeRuns(std::uint32_t* dst, const std::uint32_t* src, const std::int32_t* runs, int runCount, const Ink& ink,
               const WhiteInk& white) {
  for (int r = 0; r < runCount; ++r) {
    const std::uint32_t s = src[runs[2 * r]];
    const int count = runs[2 * r + 1];
    if ((s >> 24) != 0) {
      const std::uint32_t colour = s == 0xFFFFFFFFu ? white.colour : Tint(s, ink);
      if (kReplaces) {
        std::fill(dst, dst + count, colour);
      } else {
        const Wash wash = s == 0xFFFFFFFFu ? white.wash : WashOf(colour, ink.alpha);
        for (int i = 0; i < count; ++i) dst[i] = Apply(wash, dst[i]);
      }
    }
    dst += count;
  }
}

// A run of display pixels in one colour: a row of a line.
void FillRun(std::uint32_t* dst, int count, std::uint32_t colour, const Ink& ink) {
  if (ink.replaces) {
    std::fill(dst, dst + count, colour);
    return;
  }
  const Wash wash = WashOf(colour, ink.alpha);
  for (int i = 0; i < count; ++i) dst[i] = Apply(wash, dst[i]);
}

std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {  // w in 0..256
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 255u, cb = (b >> shift) & 255u;
    out |= ((ca * (256u - w) + cb * w + 128u) >> 8) << shift;
  }
  return out;
}

// Bilinear sampling along one axis at texel coordinate t, texel centres at
// +0.5: the two texels either side (clamped to the edge) and the weight of the
// second in 256ths.
struct Taps {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::uint32_t weight = 0;
};

Taps TapsAt(double t, int size) {
  t -= 0.5;
  const int t0 = static_cast<int>(std::floor(t));
  return Taps{std::clamp(t0, 0, size - 1), std::clamp(t0 + 1, 0, size - 1),
              static_cast<std::uint32_t>(std::lround((t - t0) * 256.0))};
}

// A filtered frame shown at another size than its own.
void DrawBilinear(Canvas& canvas, const Image& image, int frame, double x0, double y0, double x1, double y1,
                  Span xs, Span ys, const Ink& ink) {
  const double texelsPerPixelX = image.width / (x1 - x0);
  const double texelsPerPixelY = image.height / (y1 - y0);
  std::vector<Taps> columns(static_cast<std::size_t>(xs.end - xs.first));
  for (int x = xs.first; x < xs.end; ++x) columns[x - xs.first] = TapsAt((x + 0.5 - x0) * texelsPerPixelX, image.width);
  const std::uint32_t* px = image.Frame(frame);
  for (int y = ys.first; y < ys.end; ++y) {
    const Taps row = TapsAt((y + 0.5 - y0) * texelsPerPixelY, image.height);
    const std::uint32_t* top = px + static_cast<std::size_t>(row.first) * image.width;
    const std::uint32_t* bottom = px + static_cast<std::size_t>(row.second) * image.width;
    std::uint32_t* dst = canvas.picture.pixels.data() + static_cast<std::size_t>(y) * canvas.picture.width;
    for (int x = xs.first; x < xs.end; ++x) {
      const Taps& c = columns[x - xs.first];
      const std::uint32_t src = Lerp(Lerp(top[c.first], top[c.second], c.weight),
                                     Lerp(bottom[c.first], bottom[c.second], c.weight), row.weight);
      dst[x] = Shade(src, dst[x], ink);  // a blend of texels is always opaque
    }
  }
}

// Draws a frame over the display rectangle [x0, x1) x [y0, y1) (display units).
void DrawStretched(Canvas& canvas, const Image& image, int frame, double x0, double y0, double x1,
                   double y1) {
  if (image.frameCount <= frame || frame < 0 || x1 <= x0 || y1 <= y0) return;
  const int alpha = AlphaByte(canvas.state);
  if (Invisible(canvas.state, alpha)) return;
  const Span xsFull = Cover(x0, x1), ysFull = Cover(y0, y1);
  const Span xs = Clip(xsFull, canvas.picture.width), ys = Clip(ysFull, canvas.picture.height);
  if (xs.first >= xs.end || ys.first >= ys.end) return;
  const Ink ink = InkOf(canvas.state, alpha);
  const bool filtered = (image.flags & kLoadFiltered) != 0 &&
                        (xsFull.end - xsFull.first != image.width || ysFull.end - ysFull.first != image.height);
  if (filtered) {
    DrawBilinear(canvas, image, frame, x0, y0, x1, y1, xs, ys, ink);
    return;
  }
  // Nearest texel: which texel column each display column shows, found once
  // as runs of columns that show the same one. At its own size (always so at
  // scale 1) the texels of a row are read straight, with no runs at all.
  const double texelsPerPixelX = image.width / (x1 - x0);
  const double texelsPerPixelY = image.height / (y1 - y0);
  const auto texelColumn = [&](int x) {
    return std::clamp(static_cast<int>((x + 0.5 - x0) * texelsPerPixelX), 0, image.width - 1);
  };
  const int count = xs.end - xs.first;
  const int firstColumn = texelColumn(xs.first);
  const bool straight = texelsPerPixelX == 1.0 && texelColumn(xs.end - 1) - firstColumn == count - 1;
  std::vector<std::int32_t>& runs = canvas.texelColumns;
  runs.clear();
  if (!straight) {
    for (int x = xs.first; x < xs.end; ++x) {
      const int texel = texelColumn(x);
      if (!runs.empty() && runs[runs.size() - 2] == texel) {
        ++runs.back();
      } else {
        runs.push_back(texel);
        runs.push_back(1);
      }
    }
  }
  const int runCount = static_cast<int>(runs.size() / 2);
  const WhiteInk white = WhiteInkOf(ink);
  const std::uint32_t* px = image.Frame(frame);
  for (int y = ys.first; y < ys.end; ++y) {
    const int ty = std::clamp(static_cast<int>((y + 0.5 - y0) * texelsPerPixelY), 0, image.height - 1);
    const std::uint32_t* src = px + static_cast<std::size_t>(ty) * image.width;
    std::uint32_t* dst = canvas.picture.pixels.data() + static_cast<std::size_t>(y) * canvas.picture.width + xs.first;
    if (straight) {
      (ink.replaces ? ShadeStraight<true> : ShadeStraight<false>)(dst, src + firstColumn, count, ink, white);
    } else {
      (ink.replaces ? ShadeRuns<true> : ShadeRuns<false>)(dst, src, runs.data(), runCount, ink, white);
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
  const Ink ink = InkOf(canvas.state, alpha);
  std::uint32_t* dst = canvas.picture.pixels.data();
  for (std::size_t i = 0; i < prepared.pixels.size(); ++i) dst[i] = Shade(prepared.pixels[i], dst[i], ink);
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
  canvas.texelColumns.reserve(2 * static_cast<std::size_t>(std::max(displayWidth, displayHeight)));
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
  if (canvas.drawingOff) return;
  std::fill(canvas.picture.pixels.begin(), canvas.picture.pixels.end(), PackArgb(255, 0, 0, 0));
}

void DrawImageAtOwnSize(Canvas& canvas, const Image& image, int frame, float x, float y) {
  if (CoversDisplay(canvas, image, x, y)) {
    DrawPrepared(canvas, *PreparedFor(canvas, image));
    return;
  }
  DrawImageSized(canvas, image, frame, x, y, static_cast<float>(image.width), static_cast<float>(image.height));
}

void DrawImageSized(Canvas& canvas, const Image& image, int frame, float x, float y, float width, float height) {
  if (canvas.drawingOff) return;
  const double sx = canvas.scaleX, sy = canvas.scaleY;
  DrawStretched(canvas, image, frame, x * sx, y * sy, (static_cast<double>(x) + width) * sx,
                (static_cast<double>(y) + height) * sy);
}

void DrawText(Canvas& canvas, std::string_view text, float x, float y) {
  if (canvas.drawingOff) return;
  const int alpha = AlphaByte(canvas.state);
  if (Invisible(canvas.state, alpha)) return;
  const Ink ink = InkOf(canvas.state, alpha);
  const std::uint32_t colour = Tint(0xFFFFFFFFu, ink);
  const Wash wash = WashOf(colour, ink.alpha);
  const double sx = canvas.scaleX, sy = canvas.scaleY;
  const Span ys = Clip(Cover(y * sy, (static_cast<double>(y) + kGlyphHeight) * sy), canvas.picture.height);
  if (ys.first >= ys.end) return;
  // Scratch: first the glyph row each display row shows (the same for every
  // character), then the bit of the glyph column each display column shows.
  std::vector<std::int32_t>& scratch = canvas.texelColumns;
  const std::size_t rowCount = static_cast<std::size_t>(ys.end - ys.first);
  scratch.resize(rowCount);
  for (int py = ys.first; py < ys.end; ++py) {
    scratch[py - ys.first] = std::clamp(static_cast<int>((py + 0.5 - y * sy) / sy), 0, kGlyphHeight - 1);
  }
  double penX = x;
  for (const char ch : text) {
    const int code = static_cast<unsigned char>(ch);
    if (code < kFirstGlyph || code >= kFirstGlyph + kGlyphCount) continue;
    const auto& glyph = kFontGlyphs[code - kFirstGlyph];
    const Span xs = Clip(Cover(penX * sx, (penX + kGlyphWidth) * sx), canvas.picture.width);
    scratch.resize(rowCount + static_cast<std::size_t>(std::max(xs.end - xs.first, 0)));
    const std::int32_t* glyphRows = scratch.data();
    std::int32_t* columnBits = scratch.data() + rowCount;
    for (int px = xs.first; px < xs.end; ++px) {
      const int column = std::clamp(static_cast<int>((px + 0.5 - penX * sx) / sx), 0, kGlyphWidth - 1);
      columnBits[px - xs.first] = 0x80 >> column;
    }
    for (int py = ys.first; py < ys.end; ++py) {
      const int bits = glyph[glyphRows[py - ys.first]];
      if (bits == 0) continue;
      std::uint32_t* dst = canvas.picture.pixels.data() + static_cast<std::size_t>(py) * canvas.picture.width;
      for (int px = xs.first; px < xs.end; ++px) {
        const std::uint32_t d = dst[px];
        const std::uint32_t out = ink.replaces ? colour : Apply(wash, d);
        dst[px] = (bits & columnBits[px - xs.first]) != 0 ? out : d;
      }
    }
    penX += kGlyphWidth;
  }
}

void DrawLine(Canvas& canvas, float x0, float y0, float x1, float y1) {
  if (canvas.drawingOff) return;
  const int alpha = AlphaByte(canvas.state);
  if (Invisible(canvas.state, alpha)) return;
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
  xs = Clip(xs, canvas.picture.width);
  ys = Clip(ys, canvas.picture.height);
  if (xs.first >= xs.end) return;
  const Ink ink = InkOf(canvas.state, alpha);
  const std::uint32_t colour = Tint(0xFFFFFFFFu, ink);
  for (int y = ys.first; y < ys.end; ++y) {
    FillRun(canvas.picture.pixels.data() + static_cast<std::size_t>(y) * canvas.picture.width + xs.first,
            xs.end - xs.first, colour, ink);
  }
}

}  // namespace zo
