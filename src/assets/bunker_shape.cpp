#include "assets/bunker_shape.h"

namespace zo {

// A slab with bevelled top corners and an arch open at the bottom.
const std::array<std::uint8_t, kBunkerRows * kBunkerColumns> kBunkerShape = {
    0, 0, 1, 1, 1, 1, 1, 1, 0, 0,  //
    0, 1, 1, 1, 1, 1, 1, 1, 1, 0,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 1, 0, 0, 0, 0, 0, 0, 1, 1,  //
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1,  //
};

BunkerPlacement PlaceBunkers(std::int32_t bunkerCount) {
  switch (bunkerCount) {
    case 1: return {150, 0, 1};
    case 2: return {75, 140, 2};
    case 3: return {50, 100, 3};
    default: break;
  }
  if (bunkerCount < 1) return {0, 0, 0};
  return {50, 70, 4};  // 4, and any larger count from an edited file
}

}  // namespace zo
