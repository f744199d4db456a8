#include "server/log.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace zo::scores {

namespace {

std::atomic<bool> gJson{false};

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return stamp;
}

void Write(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Bytes from outside (a path) may be anything: the JSON form must stay valid.
std::string Dumped(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void SetLogJson(bool json) { gJson = json; }

void Log(const std::string& line) {
  if (gJson) return Write(Dumped({{"time", Stamp()}, {"message", line}}));
  // A message may carry bytes from outside (a path, a database's error):
  // its line breaks and tabs are written as spaces and other control
  // characters escaped, so that a message is one line.
  std::string text;
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t') {
      text += ' ';
    } else if (u >= ' ' && u != 0x7F) {
      text += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      text += escaped;
    }
  }
  Write(Stamp() + " zenthopulas-scores: " + text);
}

void LogAccess(const AccessRecord& r) {
  if (gJson) {
    return Write(Dumped({{"time", Stamp()},
                         {"access", true},
                         {"client", r.client},
                         {"method", r.method},
                         {"path", r.path},
                         {"status", r.status},
                         {"bytes", r.bytes},
                         {"ms", static_cast<double>(r.microseconds) / 1000.0}}));
  }
  std::string path;
  for (const char c : r.path) {
    const auto u = static_cast<unsigned char>(c);
    if (u > ' ' && u < 0x7F) {
      path += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      path += escaped;
    }
  }
  char ms[32];
  std::snprintf(ms, sizeof ms, "%lld.%03lld", r.microseconds / 1000, r.microseconds % 1000);
  Write(Stamp() + " zenthopulas-scores: " + r.client + " " + r.method.substr(0, 16) + " " + path + " " +
        std::to_string(r.status) + " " + std::to_string(r.bytes) + " " + ms + " ms");
}

}  // namespace zo::scores
