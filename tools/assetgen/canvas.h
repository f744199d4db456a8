#pragma once
// A floating-point RGB painting surface (channels 0..1) and its conversion
// to 8-bit pixels for a backdrop.
#include <cstdint>
#include <vector>

#include "bmp.h"

namespace zo::gen {

struct Colour {
  double r = 0.0, g = 0.0, b = 0.0;
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour Mix(Colour a, Colour b, double t) { return a + (b + a * -1.0) * t; }

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}
  Colour& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Adds light (for stars and glows); ignores positions off the canvas.
  void Add(int x, int y, Colour c) {
    if (Inside(x, y)) At(x, y) = At(x, y) + c;
  }
  // Covers with c at the given opacity.
  void Over(int x, int y, Colour c, double opacity) {
    if (Inside(x, y)) At(x, y) = Mix(At(x, y), c, opacity);
  }
};

// Rounds to 8 bits with a small triangular dither (so smooth skies show no
// bands), clamps, and lifts pure black to (1, 1, 1): the game masks pure
// black away, and a backdrop must stay whole.
std::vector<Rgb> Finish(const Canvas& canvas, std::uint32_t ditherSeed);

}  // namespace zo::gen
