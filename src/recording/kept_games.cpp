#include "recording/kept_games.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "shell/replace_file.h"

namespace zo {

namespace {

namespace fs = std::filesystem;

// Whole or not at all, and whole when two games end at once.
bool WriteWhole(const fs::path& path, const std::string& text) {
  return SaveFile(path.string(), text) == SaveResult::Saved;
}

constexpr std::string_view kUnfinished = "-unfinished";

// The N of game-N.txt or game-N-unfinished.txt (N zero-padded, or plain as
// older versions named them), or -1.
long long GameNumber(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.size() < 10 || name.rfind("game-", 0) != 0 || !name.ends_with(".txt")) return -1;
  name.resize(name.size() - 4);
  if (name.ends_with(kUnfinished)) name.resize(name.size() - kUnfinished.size());
  long long number = -1;
  const char* first = name.data() + 5;
  const char* last = name.data() + name.size();
  const auto result = std::from_chars(first, last, number);
  return result.ec == std::errc() && result.ptr == last && first != last ? number : -1;
}

// game-0007.txt: zero-padded, so that a plain listing sorts them in order.
std::string GameFileName(long long number, bool unfinished) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "game-" + digits + (unfinished ? std::string(kUnfinished) : "") + ".txt";
}

}  // namespace

std::vector<std::string> KeepGameRecording(const std::string& folder, const std::string& text, bool best,
                                           int history, bool unfinished) {
  std::vector<std::string> written;
  if (unfinished && history <= 0) return written;
  const fs::path dir = fs::path(folder) / kRecordingsFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return written;
  std::vector<std::pair<long long, fs::path>> games;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (const long long n = GameNumber(entry.path()); n >= 0) games.emplace_back(n, entry.path());
  }
  std::sort(games.begin(), games.end());
  const fs::path path =
      history > 0 ? dir / GameFileName(games.empty() ? 1 : games.back().first + 1, unfinished) : dir / "last.txt";
  if (WriteWhole(path, text)) {
    written.push_back(path.string());
    if (history > 0) games.emplace_back(0, path);
    // The oldest go once there are more than `history`.
    for (std::size_t i = 0; history > 0 && games.size() > static_cast<std::size_t>(history) + i; ++i) {
      fs::remove(games[i].second, ec);
    }
  }
  if (best && !unfinished && WriteWhole(dir / "best.txt", text)) written.push_back((dir / "best.txt").string());
  return written;
}

}  // namespace zo
