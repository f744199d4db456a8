// The extra-life fanfare: a loud pattern of rising tones for about one and a
// half seconds, then silence to the end of the file.
#include "sfx.h"

namespace zo::gen {

Samples ExtraLife() {
  constexpr double kRate = 44100.0;
  constexpr int kNoteLength = 2756;  // 62.5 ms
  // Six rising arpeggios, each a step higher than the last (Hz).
  constexpr double kRoots[6] = {523.25, 587.33, 659.26, 698.46, 783.99, 880.0};
  constexpr double kSteps[4] = {1.0, 1.25992, 1.49831, 2.0};  // root, third, fifth, octave
  Samples out(83629, 0.0);
  LowPass soften(5000.0, kRate);
  double phase = 0.0;
  for (int note = 0; note < 24; ++note) {
    const double pitch = kRoots[note / 4] * kSteps[note % 4];
    for (int i = 0; i < kNoteLength; ++i) {
      phase += pitch / kRate;
      if (phase >= 1.0) phase -= 1.0;
      double level = 1.0;
      if (i < 88) level = i / 88.0;
      if (i > kNoteLength - 220) level = (kNoteLength - i) / 220.0;
      const double voice = SoftSquare(phase, 7) * 0.75 + Sin(kTwoPi * 2.0 * phase) * 0.2;
      out[static_cast<std::size_t>(note * kNoteLength + i)] = soften(voice) * level;
    }
  }
  Normalise(out, 0.9);
  return out;
}

}  // namespace zo::gen
