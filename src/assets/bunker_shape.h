#pragma once
// The bunker: 60 blocks of 2 x 2 pixels laid out by one shape table, and the
// placement of 0 to 4 bunkers.
#include <array>
#include <cstdint>

namespace zo {

inline constexpr int kBunkerRows = 8;
inline constexpr int kBunkerColumns = 10;
inline constexpr int kBunkerTopY = 190;

extern const std::array<std::uint8_t, kBunkerRows * kBunkerColumns> kBunkerShape;

// Calls produce(x, y) for the top-left corner of every block of every bunker:
// bunker by bunker from the left, row by row from the top, each row left to
// right. Counts below 1 produce nothing; counts above 4 build 4 bunkers.
template <typename Produce>
void ProduceBunkerBlocks(std::int32_t bunkerCount, Produce produce);

struct BunkerPlacement {
  int firstX = 0;
  int spacing = 0;
  int count = 0;
};
BunkerPlacement PlaceBunkers(std::int32_t bunkerCount);

template <typename Produce>
void ProduceBunkerBlocks(std::int32_t bunkerCount, Produce produce) {
  const BunkerPlacement placement = PlaceBunkers(bunkerCount);
  int left = placement.firstX;
  for (int bunker = 0; bunker < placement.count; ++bunker) {
    for (int row = 0; row < kBunkerRows; ++row) {
      for (int column = 0; column < kBunkerColumns; ++column) {
        if (kBunkerShape[row * kBunkerColumns + column]) produce(left + 2 * column, kBunkerTopY + 2 * row);
      }
    }
    left += placement.spacing;
  }
}

}  // namespace zo
