#include "recording/kept_games.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/replace_file.h"

namespace zo {

namespace {

namespace fs = std::filesystem;

// Whole or not at all, and whole when two games end at once.
bool WriteWhole(const fs::path& path, const std::string& text) {
  return SaveFile(path.string(), text) == SaveResult::Saved;
}

// The N of game-N.txt, or -1.
long long GameNumber(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.size() < 10 || name.rfind("game-", 0) != 0 || name.substr(name.size() - 4) != ".txt") return -1;
  long long number = -1;
  const char* first = name.data() + 5;
  const char* last = name.data() + name.size() - 4;
  const auto result = std::from_chars(first, last, number);
  return result.ec == std::errc() && result.ptr == last ? number : -1;
}

}  // namespace

std::vector<std::string> KeepGameRecording(const std::string& folder, const std::string& text, bool best,
                                           int history) {
  std::vector<std::string> written;
  const fs::path dir = fs::path(folder) / kRecordingsFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return written;
  std::vector<std::pair<long long, fs::path>> games;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (const long long n = GameNumber(entry.path()); n >= 0) games.emplace_back(n, entry.path());
  }
  std::sort(games.begin(), games.end());
  const fs::path path = history > 0 ? dir / ("game-" + std::to_string(games.empty() ? 1 : games.back().first + 1) + ".txt")
                                    : dir / "last.txt";
  if (WriteWhole(path, text)) {
    written.push_back(path.string());
    if (history > 0) games.emplace_back(0, path);
    // The oldest go once there are more than `history`.
    for (std::size_t i = 0; history > 0 && games.size() > static_cast<std::size_t>(history) + i; ++i) {
      fs::remove(games[i].second, ec);
    }
  }
  if (best && WriteWhole(dir / "best.txt", text)) written.push_back((dir / "best.txt").string());
  return written;
}

}  // namespace zo
