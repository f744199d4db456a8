#pragma once
// Smooth value noise from the integer lattice hash, in two and three
// dimensions, and fractal sums of it. Results lie in [0, 1].
#include <cstdint>

namespace zo::gen {

double Noise2(double x, double y, std::uint32_t seed);
double Noise3(double x, double y, double z, std::uint32_t seed);
double Fbm2(double x, double y, std::uint32_t seed, int octaves);
double Fbm3(double x, double y, double z, std::uint32_t seed, int octaves);

}  // namespace zo::gen
