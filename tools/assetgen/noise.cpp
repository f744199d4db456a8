/*
 * Value noise: Lattice turns a cell's hash into a value in [0, 1), and Noise2 blends the four
 * corners around a point with smoothstep weights. Noise3 blends two 2D layers whose seeds come
 * from the z cell. The Fbm functions sum octaves at rising frequency and halving weight, then
 * divide by the weight total, so results stay in [0, 1).
 */
#include "noise.h"

#include <cmath>

#include "rng.h"

namespace zo::gen {

namespace {

double Lattice(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // The top 24 bits of the hash over 2^24, in [0, 1).
  return static_cast<double>(HashCell(x, y, seed) >> 8) * (1.0 / 16777216.0);
}

// Smoothstep has zero slope at 0 and 1, so neighbouring cells meet without a crease.
double Fade(double t) { return t * t * (3.0 - 2.0 * t); }

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

double Noise2(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  // Flooring before the cast puts negative coordinates in the cell below: x = -0.25 gives cell -1
  // with fraction 0.75.
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const double tx = Fade(x - fx);
  const double ty = Fade(y - fy);
  const double top = Lerp(Lattice(ix, iy, seed), Lattice(ix + 1, iy, seed), tx);
  const double bottom = Lerp(Lattice(ix, iy + 1, seed), Lattice(ix + 1, iy + 1, seed), tx);
  return Lerp(top, bottom, ty);
}

double Noise3(double x, double y, double z, std::uint32_t seed) {
  const double fz = std::floor(z);
  const auto iz = static_cast<std::int32_t>(fz);
  const double tz = Fade(z - fz);
  // Each z layer is its own 2D lattice.
  const double a = Noise2(x, y, seed ^ HashCell(iz, 0x51ED, seed));
  const double b = Noise2(x, y, seed ^ HashCell(iz + 1, 0x51ED, seed));
  return Lerp(a, b, tz);
}

double Fbm2(double x, double y, std::uint32_t seed, int octaves) {
  double sum = 0.0, weight = 1.0, total = 0.0;
  // octaves must be at least 1, because total is the divisor.
  for (int i = 0; i < octaves; ++i) {
    sum += Noise2(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * weight;
    total += weight;
    // A factor of 2.03 rather than 2, plus an offset, keeps lattice points of successive octaves
    // from lining up; the seed also steps by 101 per octave.
    x = x * 2.03 + 17.1;
    y = y * 2.03 - 9.7;
    weight *= 0.5;
  }
  return sum / total;
}

double Fbm3(double x, double y, double z, std::uint32_t seed, int octaves) {
  double sum = 0.0, weight = 1.0, total = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += Noise3(x, y, z, seed + static_cast<std::uint32_t>(i) * 101u) * weight;
    total += weight;
    x = x * 2.03 + 17.1;
    y = y * 2.03 - 9.7;
    z = z * 2.03 + 3.3;
    weight *= 0.5;
  }
  return sum / total;
}

}  // namespace zo::gen
