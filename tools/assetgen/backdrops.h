#pragma once
// The three 320 x 240 backdrop paintings.
#include "canvas.h"

namespace zo::gen {

inline constexpr int kBackdropWidth = 320;
inline constexpr int kBackdropHeight = 240;

// A dim starry blue-green night over a large cratered orange planet.
Canvas PaintOrangePlanet();
// A walled city of blue towers under a glass dome, lit from behind by a
// fiery yellow-green glow, in near-black surroundings.
Canvas PaintDomedCity();
// A smooth dark-blue sky with a few faint stars over a dark brown planet.
Canvas PaintBrownPlanet();

// Scatters count stars: most faint single points, a few brighter ones with
// a soft cross. brightness scales them all.
void PaintStars(Canvas& canvas, std::uint32_t seed, int count, double brightness);

}  // namespace zo::gen
