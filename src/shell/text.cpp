/*
 * Converts between 32-bit integers, floats and their text forms. The readers never report failure:
 * they take as much of the text as they can and fall back to 0 when nothing parses. The writers
 * give forms the readers take back: IntegerText's output is read by ReadIntegerText, and
 * RealText's by ReadRealText.
 */
#include "shell/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zo {

std::string IntegerText(std::int32_t value) { return std::to_string(value); }

std::string RealText(float value) {
  char buffer[64];
  // Nine significant digits are enough to bring every float back unchanged through ReadRealText.
  // The "#" keeps the point and the trailing zeros.
  std::snprintf(buffer, sizeof buffer, "%#.9g", static_cast<double>(value));
  return buffer;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is at least as large as every base, so any character that is not a digit ends the loop
  // below.
  return 99;
}

}  // namespace

std::int32_t ReadIntegerText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t base = 10;
  if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  } else if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Unsigned arithmetic wraps modulo 2^32, which is the 32-bit wrapping wanted.
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    // A digit too big for the base stops the number. For example, "$1G" gives 1, and "%102" gives
    // binary 10, which is 2, because '2' is not a binary digit.
    if (digit >= static_cast<int>(base)) break;
    value = value * base + static_cast<std::uint32_t>(digit);
  }
  // Negating in unsigned arithmetic turns "-5" into 2^32 - 5, and the cast turns that back into
  // -5.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

float ReadRealText(std::string_view text) {
  // atof needs a terminated string, and a string_view does not guarantee one.
  const std::string copy(text);
  const double value = std::atof(copy.c_str());
  // Beyond the largest float plus half its last step the nearest value is
  // infinity; the cast alone would be undefined there.
  if (value >= 3.4028235677973366e38) return INFINITY;
  if (value <= -3.4028235677973366e38) return -INFINITY;
  return static_cast<float>(value);
}

std::string PadZeros(std::int32_t value, int width) {
  std::string text = IntegerText(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

}  // namespace zo
