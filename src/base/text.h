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
// Room enough for any number the two writers below write.
inline constexpr std::size_t kRealChars = 32;
// Writes at first "%.9g" of the value widened to double, as the C locale
// writes it (1.0f gives "1", 0.8f "0.800000012", 1e-05f "9.99999975e-06");
// nine significant digits read back as the same float. Returns the end.
char* WriteReal(char* first, float value);
// Writes at first the shortest text that reads back as the same float, in
// the C locale's form (0.8f gives "0.8", 1e-05f "1e-05"); the browser build
// writes WriteReal's form instead, which reads back the same. Returns the end.
char* WriteShortestReal(char* first, float value);
// The whole text as a plain decimal float ("-0.25", "1e-05"; no "+", no
// white space, no hexadecimal), correctly rounded; false otherwise.
bool ParseReal(std::string_view text, float& out);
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
