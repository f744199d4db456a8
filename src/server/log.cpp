#include "server/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace zo::scores {

void Log(const std::string& line) {
  static std::mutex mutex;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s zenthopulas-scores: %s\n", stamp, line.c_str());
  std::fflush(stderr);
}

}  // namespace zo::scores
