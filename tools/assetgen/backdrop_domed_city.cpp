// Backdrop 2: a walled city of blue towers under a glass dome, lit from
// behind by a fiery yellow-green glow, in near-black surroundings.
#include <vector>

#include "backdrops.h"
#include "dmath.h"
#include "noise.h"
#include "rng.h"

namespace zo::gen {

namespace {

constexpr double kDomeX = 160.0;
constexpr double kGroundY = 206.0;  // the dome's base and the foot of the wall
constexpr double kDomeA = 150.0;    // half width
constexpr double kDomeB = 130.0;    // height
constexpr int kWallTop = 186;

// 0 on the dome's outline, 1 at its centre, negative outside.
double DomeDepth(double x, double y) {
  const double dx = (x - kDomeX) / kDomeA;
  const double dy = (y - kGroundY) / kDomeB;
  return 1.0 - Sqrt(dx * dx + dy * dy);
}

// The fire behind the city: hottest just above the rooftops, in tongues
// that thin out as they rise.
Colour Glow(double x, double y) {
  const double dx = (x - kDomeX) / 150.0;
  const double rise = Clamp((182.0 - y) / 105.0, -0.3, 2.0);
  const double warp = Fbm2(x / 30.0, y / 30.0, 0xF1A5u, 3);
  const double tongues = Fbm2(x / 13.0 + warp * 1.5, y / 24.0, 0xF1A3u, 5);
  const double billow = Fbm2(x / 38.0, y / 22.0, 0xF1A4u, 4);
  const double body = Exp(-rise * 1.7) * Exp(-dx * dx * 1.3);
  double heat = body * (0.45 + 0.9 * tongues + 0.35 * billow) - 0.08 * rise;
  heat = Clamp(heat, 0.0, 1.3);
  // Dark olive, to green, to yellow-green, to a pale yellow core.
  Colour c = Mix(Colour{0.012, 0.03, 0.01}, Colour{0.17, 0.33, 0.03}, SmoothStep(0.0, 0.35, heat));
  c = Mix(c, Colour{0.66, 0.8, 0.1}, SmoothStep(0.28, 0.62, heat));
  c = Mix(c, Colour{1.0, 0.94, 0.42}, SmoothStep(0.62, 1.05, heat));
  return c;
}

struct Tower {
  int left;
  int width;
  int top;
  int roof;  // 0 flat, 1 spire, 2 rounded, 3 stepped
  bool back;
};

std::vector<Tower> PlanTowers() {
  Rng rng(0x7035u);
  std::vector<Tower> towers;
  // Back row: tall and hazier.
  for (int x = 22; x < 296;) {
    const int width = 9 + rng.Below(12);
    const double centre = 1.0 - ((x + width / 2.0 - kDomeX) / 150.0) * ((x + width / 2.0 - kDomeX) / 150.0);
    const int height = static_cast<int>(22 + centre * 36 + rng.Below(22));
    towers.push_back({x, width, static_cast<int>(kGroundY) - height, rng.Below(4), true});
    x += width + 1 + rng.Below(4);
  }
  // The tallest spire in the middle.
  towers.push_back({153, 14, 118, 1, true});
  // Front row: lower and darker.
  for (int x = 30; x < 288;) {
    const int width = 10 + rng.Below(14);
    const int height = 30 + rng.Below(22);
    towers.push_back({x, width, static_cast<int>(kGroundY) - height, rng.Below(4), false});
    x += width + 3 + rng.Below(10);
  }
  return towers;
}

// Whether (x, y) is inside the tower's outline, roof included.
bool InTower(const Tower& t, int x, int y) {
  if (x < t.left || x >= t.left + t.width || y >= static_cast<int>(kGroundY)) return false;
  const double mid = t.left + (t.width - 1) / 2.0;
  const double off = x - mid;
  switch (t.roof) {
    case 1: {  // spire: a needle above a short taper
      const double taper = (t.width / 2.0) - (t.top + 10 - y) * 0.6;
      if (y >= t.top + 10) return true;
      if (off * off <= 0.3 && y >= t.top - 12) return true;
      return y >= t.top && (off < 0 ? -off : off) <= taper;
    }
    case 2: {  // rounded cap
      const double r = t.width / 2.0;
      if (y >= t.top + r) return true;
      const double dy = t.top + r - y;
      return off * off + dy * dy <= r * r;
    }
    case 3:  // stepped
      if (y >= t.top + 6) return true;
      return y >= t.top && (off < 0 ? -off : off) <= t.width / 2.0 - 2.5;
    default:
      return y >= t.top;
  }
}

void PaintTower(Canvas& canvas, const Tower& t, Rng& rng) {
  const Colour body = t.back ? Colour{0.07, 0.12, 0.34} : Colour{0.035, 0.06, 0.2};
  const Colour rim = t.back ? Colour{0.55, 0.7, 0.2} : Colour{0.38, 0.5, 0.16};
  for (int y = t.top - 12; y < static_cast<int>(kGroundY); ++y) {
    for (int x = t.left; x < t.left + t.width; ++x) {
      if (!canvas.Inside(x, y) || !InTower(t, x, y)) continue;
      // Darker toward the ground, away from the light behind.
      const double fall = Clamp((y - t.top) / 110.0, 0.0, 1.0);
      Colour c = body * (1.15 - 0.55 * fall);
      // Far towers stand in the haze of the fire.
      if (t.back) c = Mix(c, Glow(x + 0.5, y + 0.5), 0.12);
      // Edges catch the glow from behind.
      const bool edge = !InTower(t, x - 1, y) || !InTower(t, x + 1, y) || !InTower(t, x, y - 1);
      if (edge) c = Mix(c, rim * (1.0 - 0.6 * fall), 0.45);
      canvas.At(x, y) = c;
    }
  }
  // Lit windows on a 3 x 4 grid.
  const int flatTop = t.top + (t.roof == 0 ? 3 : (t.roof == 3 ? 9 : t.width / 2 + 4));
  for (int y = flatTop; y < static_cast<int>(kGroundY) - 4; y += 4) {
    for (int x = t.left + 2; x < t.left + t.width - 2; x += 3) {
      if (rng.Below(100) >= (t.back ? 30 : 38)) continue;
      const bool warm = rng.Below(4) == 0;
      const double level = 0.6 + 0.4 * rng.Unit();
      const Colour light = warm ? Colour{0.85, 0.8, 0.42} : Colour{0.42, 0.62, 0.95};
      canvas.Over(x, y, light * (t.back ? level * 0.75 : level), 1.0);
    }
  }
}

void PaintWall(Canvas& canvas) {
  const Colour stone{0.11, 0.14, 0.32};
  const Colour mortar{0.04, 0.05, 0.13};
  for (int y = kWallTop - 4; y < static_cast<int>(kGroundY); ++y) {
    // The wall spans the dome's width at its height.
    const double dy = (y - kGroundY) / kDomeB;
    const double half = kDomeA * Sqrt(1.0 - dy * dy) - 3.0;
    for (int x = static_cast<int>(kDomeX - half); x <= static_cast<int>(kDomeX + half); ++x) {
      const int rel = x - 8;
      if (y < kWallTop) {
        // Battlements: 6 wide merlons with 4 wide gaps.
        if (((rel % 10) + 10) % 10 >= 6) continue;
      }
      const int course = (y - (kWallTop - 4)) / 4;
      const bool joint = (y - (kWallTop - 4)) % 4 == 3 || ((x + course * 4) % 9 == 0);
      const double shade = 1.0 - (y - kWallTop) / 50.0;
      Colour c = (joint ? mortar : stone) * shade;
      if (y == kWallTop - 4 || (y == kWallTop && ((rel % 10) + 10) % 10 >= 6)) c = Colour{0.3, 0.4, 0.3};
      canvas.At(x, y) = c;
    }
  }
  // A closed gate in the middle, a shade darker than the stones: lit, it
  // stood out in the bunker row like one more bunker.
  for (int y = 193; y < static_cast<int>(kGroundY); ++y) {
    for (int x = 153; x <= 166; ++x) {
      const double dx = x - 159.5;
      const double dy = y - 199.0;
      if (y < 199 && dx * dx + dy * dy > 42.0) continue;
      canvas.At(x, y) = Colour{0.035, 0.045, 0.11} * (1.0 - (y - kWallTop) / 50.0);
    }
  }
}

}  // namespace

Canvas PaintDomedCity() {
  Canvas canvas(kBackdropWidth, kBackdropHeight);
  // Surroundings: near-black with a faint mottling.
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const double mottle = Fbm2(x / 40.0, y / 40.0, 0xDA4Cu, 4);
      canvas.At(x, y) = Colour{0.008, 0.010, 0.016} + Colour{0.006, 0.008, 0.014} * mottle;
    }
  }
  PaintStars(canvas, 0x5EED2u, 70, 0.45);

  // Inside the dome: the glow seen through tinted glass.
  for (int y = 0; y < static_cast<int>(kGroundY); ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const double depth = DomeDepth(x + 0.5, y + 0.5);
      if (depth <= -0.12) continue;
      const Colour inside = Glow(x + 0.5, y + 0.5) + Colour{0.01, 0.02, 0.035};
      if (depth > 0.0) {
        canvas.At(x, y) = inside;
      }
      // The glass rim and a soft halo leaking out of it.
      const double rim = Exp(-(depth < 0 ? -depth : depth) * kDomeA / 1.6);
      const double halo = depth < 0.0 ? Exp(depth * kDomeA / 7.0) * 0.08 : 0.0;
      canvas.At(x, y) = canvas.At(x, y) + Colour{0.2, 0.32, 0.3} * (rim * 0.5) + Colour{0.35, 0.5, 0.1} * halo;
    }
  }
  // A curved highlight on the glass, upper left.
  for (int y = 0; y < static_cast<int>(kGroundY); ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const double depth = DomeDepth(x + 0.5, y + 0.5);
      if (depth < 0.04 || depth > 0.11) continue;
      const double along = (kDomeX - x) / kDomeA + (kGroundY - y) / kDomeB * 0.3;
      const double band = SmoothStep(0.35, 0.6, along) * (1.0 - SmoothStep(0.75, 0.95, along));
      const double across = 1.0 - ((depth - 0.075) / 0.035) * ((depth - 0.075) / 0.035);
      canvas.At(x, y) = canvas.At(x, y) + Colour{0.1, 0.13, 0.14} * (band * Clamp(across, 0.0, 1.0));
    }
  }

  Rng windows(0x3A11u);
  for (const Tower& t : PlanTowers()) {
    if (t.back) PaintTower(canvas, t, windows);
  }
  for (const Tower& t : PlanTowers()) {
    if (!t.back) PaintTower(canvas, t, windows);
  }
  PaintWall(canvas);

  // The ground: dark, with the dome's light spilling onto it.
  for (int y = static_cast<int>(kGroundY); y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const double dx = (x - kDomeX) / 190.0;
      const double dy = (y - kGroundY) / 40.0;
      const double spill = Exp(-(dx * dx + dy * dy) * 2.2);
      const double grit = Fbm2(x / 6.0, y / 2.0, 0x6A0Du, 3);
      canvas.At(x, y) = Colour{0.012, 0.014, 0.02} + Colour{0.12, 0.16, 0.05} * spill * (0.6 + 0.5 * grit);
    }
  }
  return canvas;
}

}  // namespace zo::gen
