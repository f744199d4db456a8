// Decoding pictures into masked frames, cutting strips into cells, and
// decoding sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_art.h"
#include "platform/image/image.h"

namespace zo {
namespace {

TEST(LoadImage, MaskTurnsOnlyPureBlackTransparent) {
  const auto bmp = test::BmpFromArt({"#.,r"});
  const std::optional<Image> masked = LoadImage(bmp, kSpriteMode);
  ASSERT_TRUE(masked);
  ASSERT_EQ(masked->frameCount, 1);
  EXPECT_EQ(masked->pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0x00000000, 0xFF010101, 0xFFFF0000}));
  EXPECT_EQ(masked->solidRows, (std::vector<std::uint64_t>{0b1101}));

  const std::optional<Image> plain = LoadImage(bmp, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF010101, 0xFFFF0000}));
}

TEST(LoadImage, BytesThatAreNoPictureGiveNoImage) {
  const std::vector<std::uint8_t> junk = {'B', 'M', 1, 2, 3, 4, 5};
  EXPECT_FALSE(LoadImage(junk, kSpriteMode));
  EXPECT_FALSE(LoadImage({}, kSpriteMode));
  EXPECT_FALSE(DecodeWav(junk));
}

// Seven columns of 2 x 1 cells: three whole cells per row (the seventh
// column is left over), two rows, so six cells numbered left to right,
// then top to bottom.
const std::vector<std::string> kCells = {
    "#..###,",  // cells 0 "#.", 1 ".#", 2 "##"
    "r..rrr,",  // cells 3 "r.", 4 ".r", 5 "rr"
};

std::vector<std::uint32_t> Cell(std::string_view pair) {
  std::vector<std::uint32_t> out;
  for (char c : pair) out.push_back(c == '#' ? 0xFFFFFFFF : c == 'r' ? 0xFFFF0000 : 0x00000000);
  return out;
}

TEST(LoadStrip, CutsCellsAcrossThenDown) {
  const std::optional<Image> strip = LoadStrip(test::BmpFromArt(kCells), 2, 1, 2, 3, kSpriteMode);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->width, 2);
  EXPECT_EQ(strip->height, 1);
  ASSERT_EQ(strip->frameCount, 3);
  const std::vector<std::uint32_t> expected[] = {Cell("##"), Cell("r."), Cell(".r")};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::vector<std::uint32_t>(strip->Frame(k), strip->Frame(k) + 2), expected[k]) << "frame " << k;
  }
  EXPECT_EQ(strip->solidRows, (std::vector<std::uint64_t>{0b11, 0b01, 0b10}));
}

TEST(LoadStrip, TooFewCellsGiveNoImage) {
  const auto bmp = test::BmpFromArt(kCells);
  EXPECT_TRUE(LoadStrip(bmp, 2, 1, 0, 6, kSpriteMode));
  EXPECT_TRUE(LoadStrip(bmp, 2, 1, 5, 1, kSpriteMode));
  EXPECT_FALSE(LoadStrip(bmp, 2, 1, 0, 7, kSpriteMode));
  EXPECT_FALSE(LoadStrip(bmp, 2, 1, 4, 3, kSpriteMode));
  EXPECT_FALSE(LoadStrip(bmp, 8, 1, 0, 1, kSpriteMode));  // wider than the picture: no cell at all
  EXPECT_FALSE(LoadStrip(bmp, 2, 3, 0, 1, kSpriteMode));  // taller than the picture
}

}  // namespace
}  // namespace zo
