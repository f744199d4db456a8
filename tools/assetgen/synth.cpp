/*
 * Sound-shaping helpers on sample vectors: SoftSquare builds a waveform, Normalise and
 * DriveToLevel set the level, and FadeEdges and FadeTail shape the ends. DriveToLevel is built on
 * Normalise, Saturate and MeanSquare. The sound code runs its fades before levelling, so the level
 * is measured on the faded sound.
 */
#include "synth.h"

namespace zo::gen {

double SoftSquare(double phase, int harmonics) {
  double sum = 0.0;
  for (int k = 0; k < harmonics; ++k) {
    const int n = 2 * k + 1;
    sum += Sin(kTwoPi * n * phase) / n;
  }
  // 4/pi scales the odd-harmonic sum toward a unit square; with one harmonic it is a sine of
  // height 4/pi.
  return sum * (4.0 / kPi);
}

double Peak(const Samples& samples) {
  double peak = 0.0;
  for (double s : samples) peak = s > peak ? s : (-s > peak ? -s : peak);
  return peak;
}

void Normalise(Samples& samples, double peak) {
  const double current = Peak(samples);
  // Empty or all-zero input is left unchanged, which avoids dividing by zero.
  if (current <= 0.0) return;
  const double gain = peak / current;
  for (double& s : samples) s *= gain;
}

double MeanSquare(const Samples& samples) {
  double sum = 0.0;
  for (double s : samples) sum += s * s;
  return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

namespace {

void Saturate(const Samples& source, double drive, double peak, Samples& out) {
  for (std::size_t i = 0; i < source.size(); ++i) {
    const double x = source[i];
    // At drive 1 this is peak·x; a larger drive lifts quiet samples while ±1 still maps to ±peak,
    // since d/(1 + d - 1) = 1.
    out[i] = peak * drive * x / (1.0 + (drive - 1.0) * (x < 0.0 ? -x : x));
  }
}

}  // namespace

void DriveToLevel(Samples& samples, double meanSquare, double peak) {
  Normalise(samples, 1.0);
  // Keeps the unsaturated copy so every trial drive starts from the same normalised sound.
  const Samples source = samples;
  double low = 1.0;
  double high = 256.0;
  // 48 halvings of [1, 256] narrow the drive to below 1e-12; a trial that is too quiet raises low,
  // and one that is not raises high.
  for (int step = 0; step < 48; ++step) {
    const double drive = (low + high) * 0.5;
    Saturate(source, drive, peak, samples);
    (MeanSquare(samples) < meanSquare ? low : high) = drive;
  }
  // high is the last drive whose trial reached the target level, or 256 if none did.
  Saturate(source, high, peak, samples);
}

void FadeEdges(Samples& samples, int fadeIn, int fadeOut) {
  const int n = static_cast<int>(samples.size());
  // Sample i is scaled by i/fadeIn, so the first sample becomes zero; a fade longer than the sound
  // stops at its end.
  for (int i = 0; i < fadeIn && i < n; ++i) samples[static_cast<std::size_t>(i)] *= static_cast<double>(i) / fadeIn;
  for (int i = 0; i < fadeOut && i < n; ++i) {
    samples[static_cast<std::size_t>(n - 1 - i)] *= static_cast<double>(i) / fadeOut;
  }
}

void FadeTail(Samples& samples, double startFraction, double curve) {
  const double n = static_cast<double>(samples.size());
  const double start = n * startFraction;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // t runs from 0 at the start fraction toward 1 at the end: with 1000 samples and start 0.5,
    // sample 750 has t = 0.5 and a gain of 0.25 at curve 2.
    const double t = (static_cast<double>(i) - start) / (n - start);
    if (t <= 0.0) continue;
    const double g = 1.0 - t;
    double shaped = g;
    // A non-whole curve rounds up: 2.5 gives g cubed.
    for (double c = 1.0; c < curve; c += 1.0) shaped *= g;  // g^curve for whole curves
    samples[i] *= shaped;
  }
}

}  // namespace zo::gen
