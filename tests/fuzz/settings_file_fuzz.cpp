// zo.cfg bytes of any kind: the six values come out, and writing them back
// as the program does (leaving the options screen) reads back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "program/settings_files.h"
#include "base/text.h"

namespace {

bool SameReal(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::string WrittenBack(const zo::SettingsValues& v) {
  std::string text;
  for (const std::string& line :
       {zo::IntegerText(v.SDepth), zo::RealText(v.Scale), zo::IntegerText(v.style), zo::IntegerText(v.backdrop),
        zo::IntegerText(v.colourMode), zo::IntegerText(v.bunkerCount)}) {
    text += line + "\r\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const zo::SettingsValues read = zo::ReadSettingsText(bytes);
  const std::string text = WrittenBack(read);
  const zo::SettingsValues again = zo::ReadSettingsText(text);
  if (again.SDepth != read.SDepth || !SameReal(again.Scale, read.Scale) || again.style != read.style ||
      again.backdrop != read.backdrop || again.colourMode != read.colourMode ||
      again.bunkerCount != read.bunkerCount || WrittenBack(again) != text) {
    std::abort();
  }
  return 0;
}
