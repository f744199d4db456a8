// The runner's --summary output as the score server reads it: any bytes give
// either games with sound numbers and at most one kept game, or a problem.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/verify/summary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zo::scores::Summary summary = zo::scores::ParseSummary(text);
  for (const zo::scores::GameSummary& game : summary.games) {
    if (game.score < 0 || game.wave < 0 || game.end < game.start || game.presents != game.end - game.start) std::abort();
  }
  const auto kept = zo::scores::KeptGame(summary);
  if (kept && (!kept->kept || !summary.problem.empty())) std::abort();
  if (kept && zo::scores::BoardOf(*kept).rfind("bunkers-", 0) != 0) std::abort();
  return 0;
}
