// The four march notes: short, low, buzzy notes played in turn as the
// formation steps.
#include "sfx.h"

namespace zo::gen {

Samples MarchNote(int note) {
  constexpr double kRate = 11025.0;
  constexpr int kLengths[4] = {809, 725, 763, 818};
  constexpr double kPitches[4] = {98.0, 87.31, 77.78, 73.42};  // a falling bass figure
  const int index = note - 1;
  Samples out(static_cast<std::size_t>(kLengths[index]));
  LowPass tone(900.0, kRate);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A narrow pulse carries the low pitch on small speakers too.
    const double pulse = (phase < 0.3 ? 1.0 : -0.43) + 0.35 * Sin(kTwoPi * phase);
    const double envelope = Exp(-t * 9.0);
    out[i] = tone(pulse) * envelope;
    phase += kPitches[index] / kRate;
    if (phase >= 1.0) phase -= 1.0;
  }
  FadeEdges(out, 22, 110);
  Normalise(out, 0.85);
  return out;
}

}  // namespace zo::gen
