// The drawing layer's quick paths against the drawing rules written out
// pixel by pixel: random sequences of draws on every kind of display must
// give the same picture, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "assets/font.h"
#include "display/render.h"

namespace zo {
namespace {

// ---- the rules, one pixel at a time ----

struct Span {
  int first = 0;
  // The span is half-open: pixels first up to end - 1.
  int end = 0;
};

// Display pixels whose centres lie in [p0, p1).
Span Cover(double p0, double p1) {
  // A centre i + 0.5 lies in [p0, p1) exactly when p0 - 0.5 <= i < p1 - 0.5. For [0.2, 2.7) that
  // gives first ceil(-0.3) = 0 and end ceil(2.2) = 3, covering pixels 0, 1 and 2.
  return Span{static_cast<int>(std::ceil(p0 - 0.5)), static_cast<int>(std::ceil(p1 - 0.5))};
}

// Mirrors the canvas, with state copied from it after every setter. When stretched, the scales map
// the 320 x 240 play area onto the display.
struct Reference {
  Picture picture;
  RenderState state;
  bool stretch = false;
  double scaleX = 1.0;
  double scaleY = 1.0;
  // The cache is keyed by the image's address; scaled holds the scaled pixels.
  const Image* scaledSource = nullptr;  // the full-display picture already scaled
  Picture scaled;
};

Reference MakeReference(int width, int height, bool stretch) {
  Reference r;
  r.picture.width = width;
  r.picture.height = height;
  // Starts opaque black, matching a cleared canvas.
  r.picture.pixels.assign(static_cast<std::size_t>(width) * height, PackArgb(255, 0, 0, 0));
  r.stretch = stretch;
  // A stretched 640 x 480 display gives 2.0 on both axes.
  r.scaleX = stretch ? width / 320.0 : 1.0;
  r.scaleY = stretch ? height / 240.0 : 1.0;
  return r;
}

int AlphaByte(const RenderState& s) { return static_cast<int>(static_cast<double>(s.alpha) * 255.0); }

// Colour times the current colour; over the destination by alpha unless
// drawing is masked or the alpha is whole.
std::uint32_t Shade(std::uint32_t src, std::uint32_t dst, const RenderState& s, int alpha) {
  // Channels are scaled by the current colour with truncating division: 200 * 128 / 255 gives 100.
  const std::uint32_t r = ((src >> 16) & 255u) * s.red / 255u;
  const std::uint32_t g = ((src >> 8) & 255u) * s.green / 255u;
  const std::uint32_t b = (src & 255u) * s.blue / 255u;
  // Masked drawing, or whole alpha, replaces the destination outright; the source's alpha byte
  // plays no part here.
  if (s.blend == BlendMode::Masked || alpha >= 255) return PackArgb(255, r, g, b);
  const std::uint32_t a = static_cast<std::uint32_t>(alpha), na = 255u - a;
  // The added 127 rounds to nearest: red 255 over 0 at alpha 128 gives 32767 / 255, so 128.
  return PackArgb(255, (r * a + ((dst >> 16) & 255u) * na + 127u) / 255u,
                  (g * a + ((dst >> 8) & 255u) * na + 127u) / 255u, (b * a + (dst & 255u) * na + 127u) / 255u);
}

void Plot(Reference& r, int x, int y, std::uint32_t src, int alpha) {
  // Pixels off the display are dropped, so draws may start or run off screen.
  if (x < 0 || y < 0 || x >= r.picture.width || y >= r.picture.height) return;
  std::uint32_t& dst = r.picture.pixels[static_cast<std::size_t>(y) * r.picture.width + x];
  dst = Shade(src, dst, r.state, alpha);
}

// w is the weight of b in 256ths, from 0 to 256, and adding 128 before the shift rounds. Halfway
// between 0 and 255 gives 128. The result is always opaque.
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    out |= (((((a >> shift) & 255u) * (256u - w) + ((b >> shift) & 255u) * w + 128u) >> 8) << shift);
  }
  return out;
}

std::uint32_t Texel(const Image& image, int frame, int x, int y) {
  // Clamping repeats the edge texels for samples past the border.
  x = std::clamp(x, 0, image.width - 1);
  y = std::clamp(y, 0, image.height - 1);
  return image.Frame(frame)[static_cast<std::size_t>(y) * image.width + x];
}

std::uint32_t Bilinear(const Image& image, int frame, double u, double v) {
  // The half shift puts texel centres on whole coordinates. A fraction of 0.999 rounds to a weight
  // of 256, which takes b alone.
  u -= 0.5;
  v -= 0.5;
  const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
  const auto wu = static_cast<std::uint32_t>(std::lround((u - u0) * 256.0));
  const auto wv = static_cast<std::uint32_t>(std::lround((v - v0) * 256.0));
  return Lerp(Lerp(Texel(image, frame, u0, v0), Texel(image, frame, u0 + 1, v0), wu),
              Lerp(Texel(image, frame, u0, v0 + 1), Texel(image, frame, u0 + 1, v0 + 1), wu), wv);
}

// A frame over the display rectangle [x0, x1) x [y0, y1): nearest texel, or
// bilinear for a filtered image shown at another size than its own.
void Stretched(Reference& r, const Image& image, int frame, double x0, double y0, double x1, double y1) {
  // A frame one past the last, or an empty or inverted rectangle, draws nothing.
  if (frame < 0 || frame >= image.frameCount || x1 <= x0 || y1 <= y0) return;
  const int alpha = AlphaByte(r.state);
  // A zero byte skips the draw only in alpha mode; masked drawing ignores alpha in Shade.
  if (alpha <= 0 && r.state.blend == BlendMode::Alpha) return;
  const Span xs = Cover(x0, x1), ys = Cover(y0, y1);
  // Filtering applies only when the covered pixel count differs from the image size, so a filtered
  // 12 x 9 picture over exactly 12 x 9 pixels takes nearest texels.
  const bool filtered = (image.flags & kLoadFiltered) != 0 &&
                        (xs.end - xs.first != image.width || ys.end - ys.first != image.height);
  for (int y = ys.first; y < ys.end; ++y) {
    // v is the texel row at this pixel's centre: height 8 over [10, 26) gives pixel 10 a v of 0.5
    // * 0.5 = 0.25, which is row 0.
    const double v = (y + 0.5 - y0) * (image.height / (y1 - y0));
    for (int x = xs.first; x < xs.end; ++x) {
      const double u = (x + 0.5 - x0) * (image.width / (x1 - x0));
      const std::uint32_t src = filtered ? Bilinear(image, frame, u, v)
                                         : Texel(image, frame, static_cast<int>(u), static_cast<int>(v));
      // Texels with a zero alpha byte are transparent and leave the destination as it was.
      if ((src >> 24) != 0) Plot(r, x, y, src, alpha);
    }
  }
}

void RefDrawImageSized(Reference& r, const Image& image, int frame, float x, float y, float w, float h) {
  // The ends are widened to double before adding, so x + w is not rounded in float.
  Stretched(r, image, frame, x * r.scaleX, y * r.scaleY, (static_cast<double>(x) + w) * r.scaleX,
            (static_cast<double>(y) + h) * r.scaleY);
}

// A one-frame filtered picture at the origin that fills the display is
// scaled once over black, then every pixel of it is drawn.
void RefDrawImage(Reference& r, const Image& image, int frame, float x, float y) {
  // The 320 x 240 backdrop on a stretched 640 x 480 display scales to 640 x 480 exactly, so it
  // counts as filling.
  const bool fills = x == 0.0f && y == 0.0f && image.frameCount == 1 && (image.flags & kLoadFiltered) != 0 &&
                     std::lround(image.width * r.scaleX) == r.picture.width &&
                     std::lround(image.height * r.scaleY) == r.picture.height;
  if (!fills) {
    RefDrawImageSized(r, image, frame, x, y, static_cast<float>(image.width), static_cast<float>(image.height));
    return;
  }
  if (r.scaledSource != &image) {
    // Scaled on a fresh black reference, so the cache depends on neither the current picture nor
    // r.state.
    Reference scaled = MakeReference(r.picture.width, r.picture.height, r.stretch);
    Stretched(scaled, image, 0, 0.0, 0.0, image.width * scaled.scaleX, image.height * scaled.scaleY);
    r.scaled = std::move(scaled.picture);
    r.scaledSource = &image;
  }
  const int alpha = AlphaByte(r.state);
  const bool white = r.state.red == 255 && r.state.green == 255 && r.state.blue == 255;
  // White at whole alpha, or masked, copies the scaled picture over everything drawn before, its
  // black parts included.
  if (white && (alpha >= 255 || r.state.blend == BlendMode::Masked)) {
    r.picture.pixels = r.scaled.pixels;
    return;
  }
  // A zero alpha here draws nothing in either blend mode, while the general path still draws in
  // masked mode.
  if (alpha <= 0) return;
  for (std::size_t i = 0; i < r.picture.pixels.size(); ++i) {
    // The scaled picture is opaque everywhere, so every display pixel is shaded.
    r.picture.pixels[i] = Shade(r.scaled.pixels[i], r.picture.pixels[i], r.state, alpha);
  }
}

void RefDrawText(Reference& r, const std::string& text, float x, float y) {
  const int alpha = AlphaByte(r.state);
  if (alpha <= 0 && r.state.blend == BlendMode::Alpha) return;
  double penX = x;
  for (const char ch : text) {
    const int code = static_cast<unsigned char>(ch);
    // Characters outside the font are skipped without moving the pen.
    if (code < kFirstGlyph || code >= kFirstGlyph + kGlyphCount) continue;
    const Span xs = Cover(penX * r.scaleX, (penX + kGlyphWidth) * r.scaleX);
    const Span ys = Cover(y * r.scaleY, (static_cast<double>(y) + kGlyphHeight) * r.scaleY);
    for (int py = ys.first; py < ys.end; ++py) {
      // The row is traced from the pixel centre back into glyph space, then clamped, since
      // coverage at a scaled edge can map to just outside 0 to 15.
      const int row = std::clamp(static_cast<int>((py + 0.5 - y * r.scaleY) / r.scaleY), 0, kGlyphHeight - 1);
      for (int px = xs.first; px < xs.end; ++px) {
        const int column = std::clamp(static_cast<int>((px + 0.5 - penX * r.scaleX) / r.scaleX), 0, kGlyphWidth - 1);
        if (kFontGlyphs[code - kFirstGlyph][row] & (0x80 >> column)) Plot(r, px, py, 0xFFFFFFFFu, alpha);
      }
    }
    // The pen moves in play-area units, so spacing scales with the display.
    penX += kGlyphWidth;
  }
}

void RefDrawLine(Reference& r, float x0, float y0, float x1, float y1) {
  const int alpha = AlphaByte(r.state);
  if (alpha <= 0 && r.state.blend == BlendMode::Alpha) return;
  // Half is added after scaling, so the line width is in display pixels.
  const double half = r.state.lineWidth / 2.0;
  Span xs, ys;
  if (y0 == y1) {
    // Both ends are included, and the thickness is centred on the scaled y: at 1:1 with width 2, y
    // 10 gives Cover(9, 11), so rows 9 and 10; width 1 gives row 9 alone.
    xs = Cover(std::min(x0, x1) * r.scaleX, (std::max(x0, x1) + 1.0) * r.scaleX);
    ys = Cover(y0 * r.scaleY - half, y0 * r.scaleY + half);
  } else if (x0 == x1) {
    xs = Cover(x0 * r.scaleX - half, x0 * r.scaleX + half);
    ys = Cover(std::min(y0, y1) * r.scaleY, (std::max(y0, y1) + 1.0) * r.scaleY);
  } else {
    // Only horizontal and vertical lines are drawn.
    return;
  }
  for (int y = ys.first; y < ys.end; ++y) {
    for (int x = xs.first; x < xs.end; ++x) Plot(r, x, y, 0xFFFFFFFFu, alpha);
  }
}

// ---- random scenes ----

// Sprites: white or coloured pixels, some transparent, one or more frames;
// pictures: filtered, opaque.
Image RandomImage(std::mt19937& random, int width, int height, int frames, int flags, bool white) {
  Image image;
  image.width = width;
  image.height = height;
  image.frameCount = frames;
  image.flags = flags;
  image.pixels.resize(static_cast<std::size_t>(width) * height * frames);
  for (auto& p : image.pixels) {
    const std::uint32_t rgb = white ? 0xFFFFFFu : random() & 0xFFFFFFu;
    // Filtered pictures are opaque throughout; elsewhere about one texel in three is transparent.
    // White images draw no colour values from the generator.
    p = (flags & kLoadFiltered) || random() % 3 ? 0xFF000000u | rgb : 0u;
  }
  return image;
}

struct Scene {
  Canvas canvas;
  Reference reference;
};

float RandomPosition(std::mt19937& random, float low, float high) {
  // Whole, eighths and arbitrary reals, on and off the screen's edges.
  const float p = std::uniform_real_distribution<float>(low, high)(random);
  // Whole, eighth and free positions test pixel-aligned, sub-pixel and arbitrary coverage.
  switch (random() % 3) {
    case 0: return std::floor(p);
    case 1: return std::floor(p * 8.0f) / 8.0f;
    default: return p;
  }
}

void SetRandomState(std::mt19937& random, Scene& s) {
  static const float kAlphas[] = {0.0f, 0.1f, 0.5f, 0.75f, 0.8f, 1.0f, 0.003f, 0.999f};
  const BlendMode mode = random() % 5 ? BlendMode::Alpha : BlendMode::Masked;
  // Three draws in four take a listed alpha, among them exact 0 and 1 and values near where
  // truncation to a byte changes.
  const float alpha = random() % 4 ? kAlphas[random() % 8] : std::uniform_real_distribution<float>(0, 1)(random);
  int rgb[3] = {255, 255, 255};
  if (random() % 2) {
    for (int& c : rgb) c = random() % 3 == 0 ? 255 : static_cast<int>(random() % 256);
  }
  SetBlendMode(s.canvas, mode);
  SetAlpha(s.canvas, alpha);
  SetColour(s.canvas, rgb[0], rgb[1], rgb[2]);
  // The reference copies the canvas state rather than the chosen values, so both use whatever the
  // setters stored.
  s.reference.state = s.canvas.state;
}

void RandomDraws(std::mt19937& random, Scene& s, const std::vector<Image>& sprites, const Image& backdrop,
                 const Image& smallPicture, int draws) {
  for (int i = 0; i < draws; ++i) {
    SetRandomState(random, s);
    const float x = RandomPosition(random, -30.0f, 330.0f);
    const float y = RandomPosition(random, -30.0f, 250.0f);
    const unsigned kind = random() % 16;
    if (kind < 8) {
      const Image& sprite = sprites[random() % sprites.size()];
      // The frame may equal frameCount, which tests that an out-of-range frame is refused.
      const int frame = static_cast<int>(random() % (sprite.frameCount + 1));  // one past the last too
      DrawImage(s.canvas, sprite, frame, x, y);
      RefDrawImage(s.reference, sprite, frame, x, y);
    } else if (kind < 10) {
      const Image& sprite = sprites[random() % sprites.size()];
      const float w = RandomPosition(random, 0.0f, 48.0f), h = RandomPosition(random, 0.0f, 48.0f);
      DrawImageSized(s.canvas, sprite, 0, x, y, w, h);
      RefDrawImageSized(s.reference, sprite, 0, x, y, w, h);
    } else if (kind < 11) {
      const float w = RandomPosition(random, 1.0f, 90.0f), h = RandomPosition(random, 1.0f, 90.0f);
      DrawImageSized(s.canvas, smallPicture, 0, x, y, w, h);
      RefDrawImageSized(s.reference, smallPicture, 0, x, y, w, h);
    } else if (kind < 13) {
      std::string text;
      // Bytes range over 0 to 255, so text includes characters outside the font.
      for (int n = static_cast<int>(random() % 12); n > 0; --n) text += static_cast<char>(random() % 256);
      DrawText(s.canvas, text, x, y);
      RefDrawText(s.reference, text, x, y);
    } else if (kind < 15) {
      static const float kWidths[] = {1.0f, 2.0f, 3.5f, 0.5f};
      SetLineWidth(s.canvas, kWidths[random() % 4]);
      // The line width changed the canvas state, so it is copied again.
      s.reference.state = s.canvas.state;
      const float other = RandomPosition(random, -30.0f, 330.0f);
      if (random() % 2) {
        DrawLine(s.canvas, x, y, other, y);
        RefDrawLine(s.reference, x, y, other, y);
      } else {
        DrawLine(s.canvas, x, y, x, other);
        RefDrawLine(s.reference, x, y, x, other);
      }
    } else {
      // The backdrop: mostly at the origin (scaled once per display), sometimes shifted.
      const bool origin = random() % 8 != 0;
      // Only a backdrop at the origin can count as filling, so a shifted one takes the general
      // path.
      const float bx = origin ? 0.0f : x / 8.0f, by = origin ? 0.0f : y / 8.0f;
      DrawImage(s.canvas, backdrop, 0, bx, by);
      RefDrawImage(s.reference, backdrop, 0, bx, by);
    }
  }
}

TEST(RenderReference, RandomDrawsMatchTheRulesOnEveryDisplay) {
  const struct {
    int width;
    int height;
    bool stretch;
  } displays[] = {{320, 240, false}, {320, 240, true},   {640, 480, true},
                  {800, 600, true},  {1024, 768, true},  {1024, 768, false}, {480, 360, true}};
  // The fixed seed makes every run draw the same scenes, so a failure repeats.
  std::mt19937 random(20261214);
  std::vector<Image> sprites;
  for (const auto& [w, h, frames] : {std::tuple{16, 18, 2}, {16, 8, 1}, {2, 2, 1}, {1, 4, 1}, {24, 8, 1}, {3, 2, 1}}) {
    // About half the sprites are plain white.
    sprites.push_back(RandomImage(random, w, h, frames, kSpriteMode, random() % 2 == 0));
  }
  const Image backdrop = RandomImage(random, 320, 240, 1, kPictureMode, false);
  const Image smallPicture = RandomImage(random, 12, 9, 1, kPictureMode, false);
  for (const auto& d : displays) {
    Scene s;
    ResetCanvas(s.canvas, d.width, d.height, d.stretch);
    s.reference = MakeReference(d.width, d.height, d.stretch);
    for (int round = 0; round < 4; ++round) {
      RandomDraws(random, s, sprites, backdrop, smallPicture, 50);
      // Pictures are compared after each round of 50 draws, which narrows a mismatch to those
      // draws.
      ASSERT_EQ(s.canvas.picture.pixels, s.reference.picture.pixels)
          << d.width << " x " << d.height << (d.stretch ? " stretched" : "") << ", round " << round;
      // Clearing only sometimes means later rounds start from black as well as from built-up
      // pictures.
      if (random() % 2) {
        ClearScreen(s.canvas);
        s.reference.picture.pixels.assign(s.reference.picture.pixels.size(), PackArgb(255, 0, 0, 0));
      }
    }
  }
}

}  // namespace
}  // namespace zo
