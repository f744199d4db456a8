// The per-pixel collision test on small fixtures and the real sprites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/embedded.h"
#include "support/bmp_art.h"
#include "platform/image/image.h"

namespace zo {
namespace {

Image Sprite(std::string_view name) {
  for (const EmbeddedFile& file : EmbeddedFiles()) {
    if (file.name == name) {
      std::optional<Image> image = name.find("invader") != std::string_view::npos
                                       ? LoadStrip(file.bytes, 16, 18, 0, 2, kSpriteMode)
                                       : LoadImage(file.bytes, kSpriteMode);
      if (image) return *image;
    }
  }
  ADD_FAILURE() << "cannot load " << name;
  return {};
}

Image FromArt(const std::vector<std::string>& rows, int flags = kSpriteMode) {
  std::optional<Image> image = LoadImage(test::BmpFromArt(rows), flags);
  if (!image) ADD_FAILURE() << "fixture did not decode";
  return image ? *image : Image{};
}

bool Solid(const Image& image, int frame, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  return (image.Frame(frame)[y * image.width + x] >> 24) >= 128;
}

// Reference: some screen pixel solid in both.
bool CollideByPixels(const Image& a, int fa, int ax, int ay, const Image& b, int fb, int bx, int by) {
  for (int y = ay; y < ay + a.height; ++y) {
    for (int x = ax; x < ax + a.width; ++x) {
      if (Solid(a, fa, x - ax, y - ay) && Solid(b, fb, x - bx, y - by)) return true;
    }
  }
  return false;
}

TEST(Collide, AgreesWithThePixelTestAtEveryOffset) {
  const Image shot = Sprite("gfx/shot.bmp");
  const Image block = Sprite("gfx/block.bmp");
  const Image ship = Sprite("gfx/ufo.bmp");
  const Image base = Sprite("gfx/basec.bmp");
  const Image invaders = Sprite("gfx/invader2.bmp");
  // Wider than one mask word: compared pixel by pixel.
  std::vector<std::string> wideArt(3, std::string(70, '.'));
  for (int x = 0; x < 70; x += 3) wideArt[static_cast<std::size_t>(x % 2)][static_cast<std::size_t>(x)] = '#';
  const Image wide = FromArt(wideArt);
  ASSERT_TRUE(wide.solidRows.empty());

  struct Pair {
    const char* what;
    const Image& a;
    int frameA;
    const Image& b;
    int frameB;
  };
  const Pair pairs[] = {
      {"shot, block", shot, 0, block, 0},         {"block, shot", block, 0, shot, 0},
      {"ship, shot", ship, 0, shot, 0},           {"shot, ship", shot, 0, ship, 0},
      {"invader frame 1, base", invaders, 1, base, 0}, {"base, invader frame 0", base, 0, invaders, 0},
      {"wide, ship", wide, 0, ship, 0},           {"ship, wide", ship, 0, wide, 0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    // a sits at a negative position; b sweeps every offset that can touch it, and one beyond.
    const int ax = -5, ay = -7;
    for (int by = ay - p.b.height; by <= ay + p.a.height; ++by) {
      for (int bx = ax - p.b.width; bx <= ax + p.a.width; ++bx) {
        ASSERT_EQ(Collide(p.a, p.frameA, ax, ay, p.b, p.frameB, bx, by),
                  CollideByPixels(p.a, p.frameA, ax, ay, p.b, p.frameB, bx, by))
            << "b at " << bx << "," << by;
      }
    }
  }
}

TEST(Collide, ShotTouchesOnlyThroughItsInnerBar) {
  const Image shot = Sprite("gfx/shot.bmp");
  const Image block = Sprite("gfx/block.bmp");
  // Shot at (10, 20): its bar covers x 11..12, y 21..24.
  struct Case {
    int blockX, blockY;
    bool hit;
  } cases[] = {
      {9, 20, false},   // the left border column only
      {13, 23, false},  // the right border column only
      {11, 19, false},  // above: the top border row only
      {11, 25, false},  // below: the bottom border row only
      {9, 19, false},   // the corner
      {10, 20, true},   // reaches the bar's top-left pixel
      {12, 24, true},   // reaches the bar's bottom-right pixel
      {13, 21, false},  // just right of the bar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Collide(shot, 0, 10, 20, block, 0, c.blockX, c.blockY), c.hit) << c.blockX << "," << c.blockY;
  }
}

TEST(Collide, BlockIsSolidInAllFourPixels) {
  const Image block = Sprite("gfx/block.bmp");
  const Image probe = FromArt({"#"});
  for (int y = -1; y <= 2; ++y) {
    for (int x = -1; x <= 2; ++x) {
      const bool inside = x >= 0 && x <= 1 && y >= 0 && y <= 1;
      EXPECT_EQ(Collide(block, 0, 0, 0, probe, 0, x, y), inside) << x << "," << y;
    }
  }
}

TEST(Collide, StripFrameOneIsTheRightHalf) {
  const Image strip = Sprite("gfx/invader3.bmp");
  const Image whole = [] {
    for (const EmbeddedFile& file : EmbeddedFiles()) {
      if (file.name == "gfx/invader3.bmp") return *LoadImage(file.bytes, kSpriteMode);
    }
    return Image{};
  }();
  const Image probe = FromArt({"#"});
  for (int frame = 0; frame < 2; ++frame) {
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 16; ++x) {
        // The whole strip shifted left by 16 * frame puts that half where the frame is.
        ASSERT_EQ(Collide(strip, frame, 0, 0, probe, 0, x, y), Collide(whole, 0, -16 * frame, 0, probe, 0, x, y))
            << "frame " << frame << " at " << x << "," << y;
      }
    }
  }
}

TEST(Collide, BlackPixelsNeverCollide) {
  const Image ship = Sprite("gfx/ufo.bmp");
  const Image probe = FromArt({"#"});
  // Row 1 of the ship is a dome 8 wide in the middle: its row is black at the ends.
  EXPECT_FALSE(Collide(ship, 0, 100, 50, probe, 0, 100, 51));
  EXPECT_FALSE(Collide(ship, 0, 100, 50, probe, 0, 100, 50));  // the empty top row
  EXPECT_TRUE(Collide(ship, 0, 100, 50, probe, 0, 100, 58));   // full-width row 8
  // A sprite that is all black touches nothing, not even a fully white picture.
  const Image dark = FromArt({"....", "...."});
  const Image white = FromArt(std::vector<std::string>(80, std::string(80, '#')), kPictureMode);
  EXPECT_FALSE(Collide(dark, 0, 10, 10, white, 0, 0, 0));
  EXPECT_FALSE(Collide(white, 0, 0, 0, dark, 0, 10, 10));
  // A near-black pixel is a pixel of the picture and does collide.
  const Image nearBlack = FromArt({","});
  EXPECT_TRUE(Collide(nearBlack, 0, 3, 3, probe, 0, 3, 3));
}

TEST(Collide, NegativePositionsLineUpOnScreenPixels) {
  const Image shot = Sprite("gfx/shot.bmp");
  const Image probe = FromArt({"#"});
  // Shot at (-2, -3): its bar covers x -1..0, y -2..1.
  EXPECT_TRUE(Collide(shot, 0, -2, -3, probe, 0, 0, 1));
  EXPECT_TRUE(Collide(shot, 0, -2, -3, probe, 0, -1, -2));
  EXPECT_FALSE(Collide(shot, 0, -2, -3, probe, 0, 1, 0));
  EXPECT_FALSE(Collide(shot, 0, -2, -3, probe, 0, 0, 2));
  EXPECT_FALSE(Collide(shot, 0, -2, -3, probe, 0, -2, 0));
}

}  // namespace
}  // namespace zo
