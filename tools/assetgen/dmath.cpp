#include "dmath.h"

namespace zo::gen {

double Sin(double x) {
  // Reduce to [-pi, pi], then to [-pi/2, pi/2] with sin(pi - r) = sin(r).
  double r = x - std::floor(x / kTwoPi + 0.5) * kTwoPi;
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  const double r2 = r * r;
  // Taylor series to r^15: error below 1e-12 on [-pi/2, pi/2].
  double p = 1.0;
  for (int n = 15; n >= 3; n -= 2) p = 1.0 - p * r2 / (n * (n - 1));
  return r * p;
}

double Cos(double x) { return Sin(x + kPi / 2); }

double Exp(double x) {
  if (x < -700.0) return 0.0;
  if (x > 700.0) x = 700.0;
  constexpr double kLn2 = 0.69314718055994530942;
  const double k = std::floor(x / kLn2 + 0.5);
  const double r = x - k * kLn2;
  // Taylor series to r^12 on |r| <= ln2 / 2.
  double p = 1.0;
  for (int n = 12; n >= 1; --n) p = 1.0 + p * r / n;
  return std::ldexp(p, static_cast<int>(k));
}

}  // namespace zo::gen
