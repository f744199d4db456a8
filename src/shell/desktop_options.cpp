/*
 * Walks the arguments once, taking the next argument as the value of each flag that needs one,
 * then checks combinations; the first problem sets error and returns empty.
 */
#include "shell/desktop_options.h"

#include <charconv>

namespace zo {

std::optional<DesktopOptions> ParseDesktopOptions(const std::vector<std::string>& args, std::string& error) {
  DesktopOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help") {
      options.help = true;
      continue;
    }
    if (flag == "--version") {
      options.version = true;
      continue;
    }
    if (flag == "--game") {
      int number = 0;
      // A missing value becomes empty text, which from_chars refuses and which is reported as a
      // missing value.
      const std::string text = i + 1 < args.size() ? args[i + 1] : "";
      const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
      // "3x" fails the end check and "0" fails the minimum; both give the not-a-game-number error.
      if (problem != std::errc() || end != text.data() + text.size() || number < 1) {
        error = text.empty() ? "missing value for --game" : "--game " + text + ": not a game number (1 or more)";
        return std::nullopt;
      }
      options.game = number;
      ++i;
      continue;
    }
    std::string* value = flag == "--record" ? &options.record
                         : flag == "--replay" ? &options.replay
                         : flag == "--trace"  ? &options.trace
                                              : nullptr;
    if (!value) {
      // rfind from position 0 tests only whether flag starts with '-'.
      error = flag.rfind("-", 0) == 0 ? "unknown option " + flag : "unexpected argument " + flag;
      return std::nullopt;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = "missing value for " + flag;
      return std::nullopt;
    }
    *value = args[++i];
  }
  // Checked after the loop, so flags may come in any order; a repeated flag keeps its last value.
  if (options.game > 0 && options.replay.empty()) {
    error = "--game needs --replay";
    return std::nullopt;
  }
  if (!options.record.empty() && !options.replay.empty()) {
    error = "--record and --replay cannot be used together";
    return std::nullopt;
  }
  return options;
}

}  // namespace zo
