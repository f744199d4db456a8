// Backdrop 1: a dim blue-green starry night above a large cratered orange
// planet whose upper rim rises from the bottom edge.
#include <vector>

#include "backdrops.h"
#include "dmath.h"
#include "noise.h"
#include "rng.h"

namespace zo::gen {

namespace {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalised(Vec3 a) {
  const double length = Sqrt(Dot(a, a));
  return length > 0.0 ? a * (1.0 / length) : a;
}

struct Crater {
  Vec3 centre;    // on the unit sphere
  double radius;  // chord length
};

constexpr double kCentreX = 120.0;
constexpr double kCentreY = 592.0;
constexpr double kRadius = 430.0;  // the rim tops out at y 162

std::vector<Crater> PlaceCraters() {
  Rng rng(0xC7A7E7u);
  std::vector<Crater> craters;
  // Scattered over the part of the planet in view (as seen on screen).
  while (craters.size() < 80) {
    const double sx = Mix(-0.32, 0.5, rng.Unit());
    const double sy = Mix(-0.995, -0.8, rng.Unit());
    const double u = rng.Unit();
    const double radius = 0.005 + 0.045 * u * u * u;
    const double z2 = 1.0 - sx * sx - sy * sy;
    if (z2 <= 0.0) continue;
    craters.push_back({{sx, sy, Sqrt(z2)}, radius});
  }
  return craters;
}

Colour Sky(int x, int y) {
  const double t = y / 240.0;
  Colour colour = Mix(Colour{0.010, 0.032, 0.060}, Colour{0.028, 0.11, 0.12}, t * t);
  // A faint band of teal haze across the sky, and blue drifts.
  const double haze = Fbm2(x / 80.0, y / 55.0, 0x4E4Au, 5);
  const double band = Exp(-((y - 70.0 + x * 0.25) / 55.0) * ((y - 70.0 + x * 0.25) / 55.0));
  const double wisps = SmoothStep(0.4, 0.8, haze) * (0.35 + 0.65 * band);
  colour = colour + Colour{0.008, 0.060, 0.062} * wisps + Colour{0.0, 0.012, 0.035} * haze;
  return colour;
}

// The planet's surface at normal n, lit from the upper left.
Colour Ground(Vec3 n, const std::vector<Crater>& craters) {
  const Vec3 light = Normalised({-0.6, -0.72, 0.3});
  Vec3 shaded = n;
  double floorDark = 0.0;
  for (const Crater& c : craters) {
    const Vec3 offset = n - c.centre;
    const double d = Sqrt(Dot(offset, offset)) / c.radius;
    if (d >= 1.35) continue;
    if (d < 1.0) {
      // Bowl: the surface tilts toward the centre.
      shaded = shaded - offset * (2.2 / c.radius * (1.0 - d * 0.3));
      floorDark += 0.18 * (1.0 - d);
    } else {
      // Raised rim falling away outward.
      shaded = shaded + offset * (1.1 / c.radius * (1.35 - d) / 0.35);
    }
  }
  shaded = Normalised(shaded);
  const double lambert = Clamp(Dot(shaded, light), 0.0, 1.0);
  const double large = Fbm3(n.x * 6.0, n.y * 6.0, n.z * 6.0, 0x0A11u, 5);
  const double fine = Fbm3(n.x * 40.0, n.y * 40.0, n.z * 40.0, 0x0A12u, 3);
  Colour albedo = Mix(Colour{0.62, 0.24, 0.07}, Colour{0.95, 0.55, 0.22}, SmoothStep(0.3, 0.75, large));
  albedo = albedo * (0.8 + 0.4 * fine) * (1.0 - Clamp(floorDark, 0.0, 0.5));
  const double ambient = 0.10;
  return albedo * (ambient + 0.5 * lambert);
}

}  // namespace

Canvas PaintOrangePlanet() {
  Canvas canvas(kBackdropWidth, kBackdropHeight);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) canvas.At(x, y) = Sky(x, y);
  }
  PaintStars(canvas, 0x57A25u, 420, 0.75);

  const std::vector<Crater> craters = PlaceCraters();
  constexpr int kSamples = 3;  // per axis, to smooth the rim
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      Colour sum{};
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples;
          const double py = y + (sy + 0.5) / kSamples;
          const double nx = (px - kCentreX) / kRadius;
          const double ny = (py - kCentreY) / kRadius;
          const double r2 = nx * nx + ny * ny;
          if (r2 >= 1.0) continue;
          const double edge = (1.0 - Sqrt(r2)) * kRadius;  // pixels inside the rim
          const Vec3 n{nx, ny, Sqrt(1.0 - r2)};
          Colour ground = Ground(n, craters);
          // Thin hazy air along the limb.
          const double limb = Exp(-edge / 3.0);
          ground = Mix(ground, Colour{0.75, 0.38, 0.12}, limb * 0.55);
          sum = sum + ground;
          ++covered;
        }
      }
      Colour& pixel = canvas.At(x, y);
      if (covered > 0) pixel = Mix(pixel, sum * (1.0 / covered), covered / double(kSamples * kSamples));
      const double cx = (x + 0.5 - kCentreX) / kRadius;
      const double cy = (y + 0.5 - kCentreY) / kRadius;
      const double outside = (Sqrt(cx * cx + cy * cy) - 1.0) * kRadius;
      if (outside > -1.0 && outside < 60.0) {
        // Glow of the lit atmosphere above the rim, strongest toward the light.
        const double toLight = Clamp(1.0 - (x - 40.0) / 360.0, 0.25, 1.0);
        const double glow = Exp(-Clamp(outside, 0.0, 60.0) / 5.0) * 0.22 + Exp(-outside / 16.0) * 0.06;
        pixel = pixel + Colour{0.95, 0.45, 0.14} * (glow * toLight);
      }
    }
  }
  return canvas;
}

}  // namespace zo::gen
