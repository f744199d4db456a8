// The base's explosion: a loud low rumble that dies away over its second half.
#include "rng.h"
#include "sfx.h"

namespace zo::gen {

Samples Boom() {
  constexpr double kRate = 12000.0;
  Samples out(15919);
  Rng rng(0xB00Bu);
  LowPass rumble(180.0, kRate);
  LowPass rumble2(120.0, kRate);
  LowPass crack(1800.0, kRate);
  double hold = 0.0;
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double white = rng.Signed();
    if (i % 2 == 0) hold = white;
    const double low = rumble2(rumble(hold)) * 9.0;
    // A falling thump under the noise, and a short crack at the start.
    phase += Mix(70.0, 38.0, Clamp(t / 0.6, 0.0, 1.0)) / kRate;
    if (phase >= 1.0) phase -= 1.0;
    const double thump = Sin(kTwoPi * phase) * 0.45 * Exp(-t * 2.5);
    const double snap = crack(white) * Exp(-t * 18.0) * 0.5;
    // Gentle saturation thickens the rumble without hard clipping.
    const double mix = (low + thump + snap) * 1.1;
    out[i] = mix / (1.0 + (mix < 0 ? -mix : mix));
  }
  FadeTail(out, 0.5, 2.0);
  FadeEdges(out, 24, 0);
  Normalise(out, 0.95);
  return out;
}

}  // namespace zo::gen
