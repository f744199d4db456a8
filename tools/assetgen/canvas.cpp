/*
 * Turns the float canvas into 8-bit pixels in order, drawing every dither value from one generator
 * seeded per call, so a canvas and seed give the same bytes each run.
 */
#include "canvas.h"

#include <cmath>

#include "rng.h"

namespace zo::gen {

namespace {

// Two uniform draws minus one give a triangular dither within ±0.75 of a step; v = 0.5 lands on or
// near 128.
std::uint8_t ToByte(double v, Rng& rng) {
  const double dither = (rng.Unit() + rng.Unit() - 1.0) * 0.75;
  const double q = std::floor(v * 255.0 + 0.5 + dither);
  if (q < 0.0) return 0;
  if (q > 255.0) return 255;
  return static_cast<std::uint8_t>(q);
}

}  // namespace

std::vector<Rgb> Finish(const Canvas& canvas, std::uint32_t ditherSeed) {
  Rng rng(ditherSeed);
  std::vector<Rgb> out;
  out.reserve(canvas.pixels.size());
  for (const Colour& c : canvas.pixels) {
    Rgb p{ToByte(c.r, rng), ToByte(c.g, rng), ToByte(c.b, rng)};
    if (p.r == 0 && p.g == 0 && p.b == 0) p = {1, 1, 1};
    out.push_back(p);
  }
  return out;
}

}  // namespace zo::gen
