/*
 * Advances a Lehmer generator by Schrage's method, builds reals from two steps and integers from
 * one real; every call moves the state of the Random passed in.
 */
#include "base/random.h"

#include <algorithm>

namespace zo {

std::int32_t RandomStep(Random& rng) {
  constexpr std::int32_t kModulus = 2147483647;
  constexpr std::int32_t kMultiplier = 48271;
  constexpr std::int32_t kQuotient = 44488;   // kModulus / kMultiplier
  constexpr std::int32_t kRemainder = 3399;   // kModulus % kMultiplier
  const std::int32_t high = rng.state / kQuotient;
  const std::int32_t low = rng.state % kQuotient;
  // Both products stay below 2^31, so nothing overflows int32_t; a negative difference is brought
  // back into range next.
  std::int32_t next = kMultiplier * low - kRemainder * high;
  if (next < 0) next += kModulus;
  rng.state = next;
  return next;
}

double RandomReal(Random& rng) {
  const std::uint32_t s1 = static_cast<std::uint32_t>(RandomStep(rng));
  const std::uint32_t s2 = static_cast<std::uint32_t>(RandomStep(rng));
  return (static_cast<double>(s1 & 0x1FFFFFFCu) + static_cast<double>(s2 & 0x1FFFFFF8u) / 134217728.0) /
         536870912.0;
}

std::int32_t RandomInt(Random& rng, std::int32_t a, std::int32_t b) {
  const std::int64_t lower = std::min(a, b);
  // Computed in 64 bits so that a full int32 span of 2^32 values cannot overflow.
  const std::int64_t range = static_cast<std::int64_t>(std::max(a, b)) - lower + 1;
  const double r = RandomReal(rng);
  return static_cast<std::int32_t>(lower + static_cast<std::int64_t>(r * static_cast<double>(range)));
}

}  // namespace zo
