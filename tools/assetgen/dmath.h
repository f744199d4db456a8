#pragma once
// Elementary functions built from +, -, *, / and sqrt only, so that the
// generated art and sound are the same bits whatever compiler or library
// builds the generator.
#include <cmath>

namespace zo::gen {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

double Sin(double x);
double Cos(double x);
double Exp(double x);

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline double SmoothStep(double e0, double e1, double x) {
  const double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
inline double Sqrt(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

}  // namespace zo::gen
