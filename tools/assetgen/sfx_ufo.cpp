// The mystery ship's hum: one smooth pitch sweep up and back down. The sound
// holds a whole number of cycles, so played in a loop it joins without a
// click and gives a steady warble.
#include <cmath>

#include "sfx.h"

namespace zo::gen {

Samples ShipWarble() {
  constexpr double kRate = 44100.0;
  constexpr double kLow = 430.0;
  constexpr double kHigh = 780.0;
  Samples out(7414);
  const double n = static_cast<double>(out.size());
  std::vector<double> step(out.size());
  double total = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double sweep = (1.0 - Cos(kTwoPi * static_cast<double>(i) / n)) * 0.5;
    step[i] = Mix(kLow, kHigh, sweep) / kRate;
    total += step[i];
  }
  const double scale = std::floor(total + 0.5) / total;
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = Sin(kTwoPi * phase) * 0.8 + Sin(kTwoPi * 2.0 * phase) * 0.12;
    phase += step[i] * scale;
    if (phase >= 1.0) phase -= 1.0;
  }
  Normalise(out, 0.6);
  return out;
}

}  // namespace zo::gen
