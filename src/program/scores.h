#pragma once
// The score of the game in progress (or of the last one played) and the best
// score, which zo.dat keeps.
#include <cstdint>

namespace zo {

struct Scores {
  std::int32_t score = 0;
  std::int32_t hiScore = 1000;
};

}  // namespace zo
