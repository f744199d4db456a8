#pragma once
// Text conversions shared by the whole program.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace zo {

// Plain decimal, "-" for negatives.
std::string IntegerText(std::int32_t value);
// "%#.9g" of the value widened to double: 1.0 gives "1.00000000".
std::string RealText(float value);
// Leading white space, optional sign, then "%" binary, "$" hexadecimal or
// decimal digits, up to the first other character. Built with 32-bit
// wrapping; no digits give 0.
std::int32_t ReadIntegerText(std::string_view text);
// atof, then the nearest single-precision value.
float ReadRealText(std::string_view text);
// "0" characters added in front while the text is shorter than width.
std::string PadZeros(std::int32_t value, int width);
// Truncation toward zero; values outside the 32-bit range stop at its ends
// and NaN gives 0, so no conversion is ever undefined. Inline, as the
// collision passes convert every block's position in every frame.
inline std::int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(value);
}

}  // namespace zo
