// Bunker placement and the order in which blocks are produced.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "assets/bunker_shape.h"

namespace zo {
namespace {

// Gathers, in call order, each (x, y) block that ProduceBunkerBlocks reports for the given count.
std::vector<std::pair<int, int>> Blocks(int count) {
  std::vector<std::pair<int, int>> blocks;
  ProduceBunkerBlocks(count, [&](int x, int y) { blocks.emplace_back(x, y); });
  return blocks;
}

TEST(BunkerShape, PlacementPerCount) {
  const struct {
    int count;
    std::vector<int> lefts;
  } cases[] = {
      {-3, {}}, {0, {}}, {1, {150}}, {2, {75, 215}}, {3, {50, 150, 250}},
      {4, {50, 120, 190, 260}}, {9, {50, 120, 190, 260}},
  };
  for (const auto& c : cases) {
    const auto blocks = Blocks(c.count);
    // Each bunker gives exactly 60 blocks, and a count of zero or below gives none; the 9 case
    // expects the same four bunkers as 4.
    ASSERT_EQ(blocks.size(), 60 * c.lefts.size()) << c.count;
    for (std::size_t b = 0; b < c.lefts.size(); ++b) {
      int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
      for (std::size_t i = 60 * b; i < 60 * (b + 1); ++i) {
        minX = std::min(minX, blocks[i].first);
        // Blocks are one pixel, so maxX is one past the rightmost block: a bunker at 150 covers
        // columns 150 to 168, and rows 190 to 204.
        maxX = std::max(maxX, blocks[i].first + 1);
        minY = std::min(minY, blocks[i].second);
        maxY = std::max(maxY, blocks[i].second + 1);
      }
      EXPECT_EQ(minX, c.lefts[b]);
      EXPECT_EQ(maxX, c.lefts[b] + 19);
      EXPECT_EQ(minY, 190);
      EXPECT_EQ(maxY, 205);
    }
  }
}

TEST(BunkerShape, BlocksComeRowByRowAndBunkerByBunker) {
  const auto blocks = Blocks(2);
  // The first bunker's left edge is 75, but its first block is at x 79.
  EXPECT_EQ(blocks.front(), std::make_pair(79, 190));
  // Index 6 opening a new row means row 0 holds six blocks.
  EXPECT_EQ(blocks[6], std::make_pair(77, 192));  // row 1 starts at column 1
  EXPECT_EQ(blocks[59], std::make_pair(93, 204));
  // Blocks 60 onward belong to the second bunker, whose left edge is 215; it starts 4 in, as the
  // first did.
  EXPECT_EQ(blocks[60], std::make_pair(219, 190));
  EXPECT_EQ(blocks.back(), std::make_pair(233, 204));
}

}  // namespace
}  // namespace zo
