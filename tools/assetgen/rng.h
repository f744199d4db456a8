#pragma once
// A small integer random generator (xorshift32 with a multiplier on output).
// Integer only, so every build writes the same noise.
#include <cstdint>

namespace zo::gen {

struct Rng {
  std::uint32_t state;

  explicit Rng(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}

  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state * 0x2545F491u;
  }
  // Uniform in [0, 1) with 24 bits.
  double Unit() { return static_cast<double>(Next() >> 8) * (1.0 / 16777216.0); }
  // Uniform in [-1, 1).
  double Signed() { return Unit() * 2.0 - 1.0; }
  // Whole number in [0, n).
  int Below(int n) { return static_cast<int>((static_cast<std::uint64_t>(Next()) * n) >> 32); }
};

// Stateless hash of grid coordinates and a seed, for noise lattices.
inline std::uint32_t HashCell(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

}  // namespace zo::gen
