// The drawing rules: alpha in 8 bits, colour multiply, blending, masked
// sprites, the mapping of real positions, lines and the font.
#include <gtest/gtest.h>

#include "assets/font.h"
#include "display/render.h"

namespace zo {
namespace {

// A 3 x 2 sprite: white body, one black (transparent) pixel.
Image TinySprite() {
  Image image;
  image.width = 3;
  image.height = 2;
  image.frameCount = 1;
  image.flags = kSpriteMode;
  const std::uint32_t w = 0xFFFFFFFFu, t = 0x00000000u;
  image.pixels = {w, t, w, w, w, w};
  return image;
}

// Each test takes a fresh canvas, so alpha, colour and line width set in one case never carry into
// the next. Every comparison with PackArgb(255, 0, 0, 0) treats the reset canvas as opaque black.
Canvas BlendingCanvas(int width = 320, int height = 240, bool stretch = false) {
  Canvas canvas;
  ResetCanvas(canvas, width, height, stretch);
  SetBlendMode(canvas, BlendMode::Alpha);
  return canvas;
}

// Pixels are stored row by row, so (10, 10) on a 320-wide canvas is index 3210. Nothing checks
// bounds, so callers keep x and y inside the picture.
std::uint32_t At(const Canvas& c, int x, int y) { return c.picture.pixels[y * c.picture.width + x]; }

TEST(Render, AlphaIsTruncatedToEightBitsAndBlended) {
  const struct {
    float alpha;
    std::uint32_t red;  // white drawn over black
  } cases[] = {{0.8f, 204}, {0.75f, 191}, {0.5f, 127}, {0.1f, 25}, {1.0f, 255}, {1.7f, 255}, {-0.2f, 0}};
  for (const auto& c : cases) {
    Canvas canvas = BlendingCanvas();
    SetAlpha(canvas, c.alpha);
    DrawImage(canvas, TinySprite(), 0, 10, 10);
    EXPECT_EQ(At(canvas, 10, 10), PackArgb(255, c.red, c.red, c.red)) << c.alpha;
  }
}

TEST(Render, ColourMultipliesAndTransparentPixelsLeaveTheBackground) {
  Canvas canvas = BlendingCanvas();
  for (auto& p : canvas.picture.pixels) p = PackArgb(255, 100, 100, 100);
  SetColour(canvas, 0, 255, 255);
  SetAlpha(canvas, 0.5f);
  // The colour multiply turns the white sprite cyan, so red starts from 0: 12927 / 255 truncates
  // to 50, while green and blue give 45312 / 255, so 177.
  DrawImage(canvas, TinySprite(), 0, 0, 0);
  // cyan at alpha 127 over grey 100: (255 * 127 + 100 * 128 + 127) / 255
  EXPECT_EQ(At(canvas, 0, 0), PackArgb(255, (0 * 127 + 100 * 128 + 127) / 255, (255 * 127 + 100 * 128 + 127) / 255,
                                       (255 * 127 + 100 * 128 + 127) / 255));
  // Pixel (1, 0) is the sprite's zero pixel, which sprite mode skips, so the grey stays even with
  // blending on.
  EXPECT_EQ(At(canvas, 1, 0), PackArgb(255, 100, 100, 100));
}

TEST(Render, RealPositionsLandOnTheNearestPixelCentre) {
  const struct {
    float x;
    int firstColumn;
  } cases[] = {{10.0f, 10}, {9.875f, 10}, {10.5f, 10}, {10.625f, 11}, {-0.5f, -1}, {-2.9f, -3}};
  for (const auto& c : cases) {
    Canvas canvas = BlendingCanvas();
    // The extra 5 keeps negative positions on the canvas. Row 6 is the sprite's all-white second
    // row, so its first lit column is the sprite's left edge.
    DrawImage(canvas, TinySprite(), 0, c.x + 5.0f, 5.0f);  // shifted on screen
    int first = -1;
    for (int x = 0; x < 20 && first < 0; ++x) {
      if (At(canvas, x, 6) != PackArgb(255, 0, 0, 0)) first = x;
    }
    EXPECT_EQ(first - 5, c.firstColumn) << c.x;
  }
}

TEST(Render, GroundLineIsTwoRowsCentredOnItsYAndIncludesBothEnds) {
  for (const float width : {2.0f, 1.0f}) {
    Canvas canvas = BlendingCanvas();
    SetLineWidth(canvas, width);
    DrawLine(canvas, 10, 226, 310, 226);
    int rows = 0, columns = 0;
    for (int y = 220; y < 232; ++y) rows += At(canvas, 100, y) != PackArgb(255, 0, 0, 0);
    // 301 is 310 - 10 + 1, so both ends are drawn.
    for (int x = 0; x < 320; ++x) columns += At(canvas, x, 225) != PackArgb(255, 0, 0, 0);
    EXPECT_EQ(rows, static_cast<int>(width));
    EXPECT_EQ(columns, 301);
    EXPECT_NE(At(canvas, 10, 225), PackArgb(255, 0, 0, 0));
    EXPECT_NE(At(canvas, 310, 225), PackArgb(255, 0, 0, 0));
    EXPECT_EQ(At(canvas, 9, 225), PackArgb(255, 0, 0, 0));
  }
}

TEST(Render, TextAdvancesEightPixelsAndSkipsCodesOutsideTheFont) {
  Canvas withGap = BlendingCanvas();
  Canvas plain = BlendingCanvas();
  // The literal is split so that B is not read as another hex digit of the escape. The middle byte
  // has no glyph, so it must neither draw nor move the pen.
  DrawText(withGap, "A\xC3" "B", 40, 40);
  DrawText(plain, "AB", 40, 40);
  EXPECT_EQ(withGap.picture.pixels, plain.picture.pixels);
  Canvas single = BlendingCanvas();
  // 48 is 40 + 8, where the second glyph of AB should land.
  DrawText(single, "B", 48, 40);
  Canvas first = BlendingCanvas();
  DrawText(first, "A", 40, 40);
  for (std::size_t i = 0; i < plain.picture.pixels.size(); ++i) {
    const std::uint32_t black = PackArgb(255, 0, 0, 0);
    const std::uint32_t expected = first.picture.pixels[i] != black ? first.picture.pixels[i] : single.picture.pixels[i];
    ASSERT_EQ(plain.picture.pixels[i], expected) << i;
  }
}

TEST(Render, StretchedDisplayScalesSpritesByNearestPixel) {
  Canvas canvas = BlendingCanvas(640, 480, true);
  DrawImage(canvas, TinySprite(), 0, 10, 10);
  // Each logical pixel is a 2 x 2 block; the transparent one stays black.
  EXPECT_NE(At(canvas, 20, 20), PackArgb(255, 0, 0, 0));
  EXPECT_NE(At(canvas, 21, 21), PackArgb(255, 0, 0, 0));
  // Columns 22 and 23 are logical column 11, the sprite's zero pixel.
  EXPECT_EQ(At(canvas, 22, 20), PackArgb(255, 0, 0, 0));
  EXPECT_EQ(At(canvas, 23, 21), PackArgb(255, 0, 0, 0));
  EXPECT_NE(At(canvas, 24, 20), PackArgb(255, 0, 0, 0));
}

TEST(Render, OpaquePictureAtFullAlphaIsCopiedAndBilinearWhenStretched) {
  Image picture;
  picture.width = 320;
  picture.height = 240;
  picture.frameCount = 1;
  picture.flags = kPictureMode;
  picture.pixels.resize(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) picture.pixels[y * 320 + x] = PackArgb(255, x < 160 ? 10 : 210, 5, y % 256);
  Canvas exact = BlendingCanvas();
  DrawImage(exact, picture, 0, 0, 0);
  EXPECT_EQ(exact.picture.pixels, picture.pixels);

  Canvas scaled = BlendingCanvas(640, 480, true);
  DrawImage(scaled, picture, 0, 0, 0);
  // Across the colour edge at logical x 160 the red channel is blended.
  const std::uint32_t red = (At(scaled, 319, 100) >> 16) & 255;
  EXPECT_GT(red, 10u);
  EXPECT_LT(red, 210u);
  EXPECT_EQ((At(scaled, 100, 100) >> 16) & 255, 10u);
}

}  // namespace
}  // namespace zo
