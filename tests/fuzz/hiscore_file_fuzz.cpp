// zo.dat bytes of any kind: a best score comes out, and the line the
// program would write for it reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "program/settings_files.h"
#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::int32_t best = zo::ReadHiScoreText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (zo::ReadHiScoreText(zo::IntegerText(best) + "\r\n") != best) std::abort();
  return 0;
}
