#pragma once
// The program's one random generator: the minimal-standard multiplicative
// generator (multiplier 48271, modulus 2^31 - 1) by Schrage's method. The
// state is 4660 at start-up and never seeded again.
#include <cstdint>

namespace zo {

struct Random {
  std::int32_t state = 4660;
};

// One step of the generator; returns the new state.
std::int32_t RandomStep(Random& rng);
// A real in [0, 1) made of two steps.
double RandomReal(Random& rng);
// A whole number from the lower to the higher of a and b, inclusive.
std::int32_t RandomInt(Random& rng, std::int32_t a, std::int32_t b);

}  // namespace zo
