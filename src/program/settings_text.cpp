#include "program/settings_text.h"

#include <string>
#include <vector>

#include "base/text.h"

namespace zo {

namespace {

// The first `count` lines: each runs up to a line feed, a zero byte or the
// end; carriage returns are dropped wherever they stand; past the end every
// line is empty.
std::vector<std::string> SplitLines(std::string_view bytes, std::size_t count) {
  std::vector<std::string> lines(count);
  std::size_t at = 0;
  for (std::string& line : lines) {
    while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\0') {
      if (bytes[at] != '\r') line.push_back(bytes[at]);
      ++at;
    }
    if (at < bytes.size()) ++at;  // the line feed or zero byte that ended it
  }
  return lines;
}

}  // namespace

SettingsValues ReadSettingsText(std::string_view bytes) {
  const std::vector<std::string> lines = SplitLines(bytes, 6);
  SettingsValues values;
  values.SDepth = TruncateToInt(ReadRealText(lines[0]));
  values.Scale = ReadRealText(lines[1]);
  values.style = ReadIntegerText(lines[2]);
  values.backdrop = ReadIntegerText(lines[3]);
  values.colourMode = ReadIntegerText(lines[4]);
  values.bunkerCount = ReadIntegerText(lines[5]);
  return values;
}

std::int32_t ReadHiScoreText(std::string_view bytes) { return ReadIntegerText(SplitLines(bytes, 1)[0]); }

}  // namespace zo
