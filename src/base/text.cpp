#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zo {

// One place for the float conversions the browser build's C++ library
// lacks: it has neither std::to_chars nor std::from_chars for float.
#if defined(__EMSCRIPTEN__)
namespace {

// printf in the C locale, which the program never leaves.
char* WriteNineDigits(char* first, double value) {
  return first + std::snprintf(first, kRealChars, "%.9g", value);
}

}  // namespace

char* WriteShortestReal(char* first, float value) { return WriteReal(first, value); }

bool ParseReal(std::string_view text, float& out) {
  // strtof reads the same plain decimal form, correctly rounded; the forms
  // from_chars would refuse are refused first.
  if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\v\f\rxX") != std::string_view::npos) {
    return false;
  }
  const std::string copy(text);
  char* end = nullptr;
  out = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}
#else
namespace {

// std::to_chars with precision 9 in the general form is printf's "%.9g" in
// the C locale, digit for digit, at a fraction of the cost.
char* WriteNineDigits(char* first, double value) {
  return std::to_chars(first, first + kRealChars, value, std::chars_format::general, 9).ptr;
}

}  // namespace

char* WriteShortestReal(char* first, float value) { return std::to_chars(first, first + kRealChars, value).ptr; }

bool ParseReal(std::string_view text, float& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}
#endif

std::string IntegerText(std::int32_t value) { return std::to_string(value); }

std::string RealText(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%#.9g", static_cast<double>(value));
  return buffer;
}

char* WriteReal(char* first, float value) {
  // Most reals the program keeps are whole (positions, counts) or a whole
  // number of sixteenths (half-pixel rows). Below 65536 their exact decimal
  // form has at most nine significant digits, so "%.9g" writes exactly
  // that: written here without the general conversion, which costs ten
  // times as much. -0 and the rest are left to it.
  const float magnitude = std::fabs(value);
  const float sixteenths = magnitude * 16.0f;  // exact in this range
  if (magnitude < 65536.0f && sixteenths == std::trunc(sixteenths) && !(value == 0.0f && std::signbit(value))) {
    if (value < 0.0f) *first++ = '-';
    static constexpr std::string_view kFractions[16] = {"",     ".0625", ".125", ".1875", ".25", ".3125",
                                                        ".375", ".4375", ".5",   ".5625", ".625", ".6875",
                                                        ".75",  ".8125", ".875", ".9375"};
    const auto whole = static_cast<std::uint32_t>(sixteenths);
    char* end = std::to_chars(first, first + kRealChars, whole / 16).ptr;
    const std::string_view fraction = kFractions[whole % 16];
    return std::copy(fraction.begin(), fraction.end(), end);
  }
  return WriteNineDigits(first, static_cast<double>(value));
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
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
    if (digit >= static_cast<int>(base)) break;
    value = value * base + static_cast<std::uint32_t>(digit);
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

float ReadRealText(std::string_view text) {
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
