#include "backdrops.h"
#include "rng.h"

namespace zo::gen {

void PaintStars(Canvas& canvas, std::uint32_t seed, int count, double brightness) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    const int x = rng.Below(canvas.width);
    const int y = rng.Below(canvas.height);
    // Mostly faint; the cube keeps bright stars rare.
    const double u = rng.Unit();
    const double level = (0.12 + 0.88 * u * u * u) * brightness;
    // Cool white, with some stars bluer and some warmer.
    const double tint = rng.Signed();
    const Colour colour{level * (0.85 + 0.15 * tint), level * 0.92, level * (0.9 - 0.2 * tint)};
    canvas.Add(x, y, colour);
    if (level > 0.55 * brightness) {
      const Colour halo = colour * 0.35;
      canvas.Add(x - 1, y, halo);
      canvas.Add(x + 1, y, halo);
      canvas.Add(x, y - 1, halo);
      canvas.Add(x, y + 1, halo);
    }
  }
}

}  // namespace zo::gen
