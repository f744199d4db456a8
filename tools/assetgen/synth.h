#pragma once
// Building blocks for the sound synthesisers: filters, envelopes, levels.
#include <vector>

#include "dmath.h"

namespace zo::gen {

using Samples = std::vector<double>;

// One-pole low-pass; the high-pass is the input minus this.
struct LowPass {
  double a = 1.0;
  double y = 0.0;
  LowPass(double cutoff, double rate) : a(1.0 - Exp(-kTwoPi * cutoff / rate)) {}
  double operator()(double x) { return y += a * (x - y); }
};

// Chamberlin state-variable filter; returns the band-pass output and keeps
// the low-pass one. SetCutoff may be called every sample for sweeps.
struct BandPass {
  double f = 0.0;
  double damping = 1.0;  // 1 / Q
  double low = 0.0;
  double band = 0.0;
  BandPass(double cutoff, double q, double rate) : damping(1.0 / q) { SetCutoff(cutoff, rate); }
  void SetCutoff(double cutoff, double rate) { f = 2.0 * Sin(kPi * cutoff / rate); }
  double operator()(double x) {
    low += f * band;
    const double high = x - low - damping * band;
    band += f * high;
    return band;
  }
};

// Square-ish wave from a phase in cycles: a band-limited sum of the first
// odd harmonics, softer than a hard square.
double SoftSquare(double phase, int harmonics);

// Scales so that the largest magnitude equals peak.
void Normalise(Samples& samples, double peak);

// Linear fade-in over the first n samples and fade-out over the last n.
void FadeEdges(Samples& samples, int fadeIn, int fadeOut);

// Multiplies the second part of the sound, from startFraction of its length
// to the end, by a fade to silence (curve > 1 falls faster at first).
void FadeTail(Samples& samples, double startFraction, double curve);

// Peak magnitude.
double Peak(const Samples& samples);

// Mean of the squared samples: the loudness measure (RMS squared).
double MeanSquare(const Samples& samples);

// Makes a sound with quiet stretches as loud as `meanSquare` with its peak
// at `peak`: the samples go through a soft saturation, x d / (1 + (d - 1)|x|)
// after scaling the peak to 1, whose drive d is found by halving the range.
void DriveToLevel(Samples& samples, double meanSquare, double peak);

}  // namespace zo::gen
