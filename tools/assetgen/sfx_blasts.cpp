// The short bursts: the player's shot, an invader hit and the mystery ship hit.
#include "rng.h"
#include "sfx.h"

namespace zo::gen {

namespace {
constexpr double kRate = 44100.0;
// The player's shot and an invader hit are about as loud as the march notes
// (-8.3 dBFS RMS): -9.5 dBFS RMS, 10^(-9.5 / 10) as a mean square.
constexpr double kActionMeanSquare = 0.11220184543019636;
}

Samples PlayerShot() {
  Samples out(15288);
  Rng rng(0x5407u);
  BandPass hiss(4200.0, 2.2, kRate);
  LowPass air(9000.0, kRate);
  double phase = 0.0;
  const double n = static_cast<double>(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / n;  // 0..1 over the sound
    // Bright hiss whose centre slides down, over a falling buzz.
    hiss.SetCutoff(Mix(4600.0, 1500.0, t), kRate);
    const double noise = air(hiss(rng.Signed())) * 1.6;
    const double pitch = Mix(1500.0, 420.0, Sqrt(t));
    phase += pitch / kRate;
    if (phase >= 1.0) phase -= 1.0;
    const double buzz = SoftSquare(phase, 5) * 0.35;
    out[i] = noise + buzz;
  }
  FadeTail(out, 0.5, 2.0);
  FadeEdges(out, 44, 0);
  DriveToLevel(out, kActionMeanSquare, 0.9);
  return out;
}

Samples InvaderHit() {
  Samples out(14017);
  Rng rng(0x1417u);
  BandPass body(950.0, 3.0, kRate);
  double phase = 0.0;
  double hold = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Noise held for a few samples at a time gives a grainy crunch.
    if (i % 3 == 0) hold = rng.Signed();
    const double crunch = body(hold) * 1.8;
    phase += Mix(720.0, 260.0, Clamp(t / 0.3, 0.0, 1.0)) / kRate;
    if (phase >= 1.0) phase -= 1.0;
    const double tone = SoftSquare(phase, 4) * 0.4;
    out[i] = (crunch + tone) * Exp(-t * 11.0);
  }
  FadeEdges(out, 30, 400);
  DriveToLevel(out, kActionMeanSquare, 0.9);
  return out;
}

Samples ShipHit() {
  Samples out(48116);
  Rng rng(0x5410u);
  BandPass body(620.0, 2.2, kRate);
  double phase = 0.0;
  double hold = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (i % 4 == 0) hold = rng.Signed();
    body.SetCutoff(Mix(760.0, 380.0, Clamp(t, 0.0, 1.0)), kRate);
    const double crunch = body(hold) * 2.0;
    // A warbling tone that drops as the wreck fades.
    const double wobble = Sin(kTwoPi * 17.0 * t);
    phase += (Mix(660.0, 300.0, Clamp(t / 1.0, 0.0, 1.0)) * (1.0 + 0.12 * wobble)) / kRate;
    if (phase >= 1.0) phase -= 1.0;
    const double tone = SoftSquare(phase, 3) * 0.45;
    out[i] = (crunch + tone) * Exp(-t * 4.2);
  }
  FadeEdges(out, 30, 2000);
  Normalise(out, 0.8);
  return out;
}

}  // namespace zo::gen
