// Backdrop 3: a smooth dark-blue sky with a few faint stars above the
// gentle curve of a dark brown planet.
#include "backdrops.h"
#include "dmath.h"
#include "noise.h"

namespace zo::gen {

namespace {

constexpr double kCentreX = 176.0;
constexpr double kCentreY = 862.0;
constexpr double kRadius = 700.0;  // the rim crosses the screen at y 162..186

Colour Sky(int x, int y) {
  const double t = y / 240.0;
  // Deep navy overhead, a little lighter and bluer toward the horizon.
  Colour c = Mix(Colour{0.02, 0.035, 0.12}, Colour{0.085, 0.15, 0.38}, t * t * 1.15);
  const double drift = Fbm2(x / 140.0, y / 70.0, 0xB1B1u, 3);
  return c * (0.93 + 0.14 * drift);
}

Colour Surface(double x, double y, double depth) {
  // Broad bands along the planet's curve, broken by soft blotches.
  const double along = x / 70.0;
  const double across = depth / 9.0;
  const double bands = Fbm2(along * 0.35, across, 0xB40Au, 5);
  const double blotch = Fbm2(x / 22.0, y / 9.0, 0xB40Bu, 4);
  Colour c = Mix(Colour{0.2, 0.105, 0.055}, Colour{0.42, 0.25, 0.13}, SmoothStep(0.3, 0.75, bands));
  c = c * (0.82 + 0.3 * blotch);
  // Lit from the upper left: the surface darkens toward the right and away from the rim.
  const double light = Clamp(1.05 - x / 520.0, 0.4, 1.0) * (1.0 - Clamp(depth / 90.0, 0.0, 0.45));
  return c * light;
}

}  // namespace

Canvas PaintBrownPlanet() {
  Canvas canvas(kBackdropWidth, kBackdropHeight);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) canvas.At(x, y) = Sky(x, y);
  }
  PaintStars(canvas, 0xFA1Du, 55, 0.5);

  constexpr int kSamples = 4;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      Colour sum{};
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples;
          const double py = y + (sy + 0.5) / kSamples;
          const double dx = px - kCentreX;
          const double dy = py - kCentreY;
          const double depth = kRadius - Sqrt(dx * dx + dy * dy);
          if (depth <= 0.0) continue;
          Colour c = Surface(px, py, depth);
          // A thin lit haze just inside the rim.
          c = Mix(c, Colour{0.42, 0.36, 0.34}, Exp(-depth / 1.5) * 0.6);
          sum = sum + c;
          ++covered;
        }
      }
      Colour& pixel = canvas.At(x, y);
      if (covered > 0) pixel = Mix(pixel, sum * (1.0 / covered), covered / double(kSamples * kSamples));
      // Blue air glowing above the rim.
      const double dx = x + 0.5 - kCentreX;
      const double dy = y + 0.5 - kCentreY;
      const double height = Sqrt(dx * dx + dy * dy) - kRadius;
      if (height > -1.0) {
        const double h = Clamp(height, 0.0, 80.0);
        const double glow = Exp(-h / 3.0) * 0.16 + Exp(-h / 18.0) * 0.06;
        const double toLight = Clamp(1.1 - x / 400.0, 0.35, 1.0);
        pixel = pixel + Colour{0.25, 0.45, 0.85} * (glow * toLight);
      }
    }
  }
  return canvas;
}

}  // namespace zo::gen
