/*
 * Turns the runner's arguments into RunnerOptions in one pass: switches set flags, the listed
 * options take the next argument as their value, counts and lists are parsed strictly, and
 * combinations are checked once every argument is read. Any failure leaves a message in error and
 * returns an empty optional.
 */
#include "shell/runner_options.h"

#include <charconv>

namespace zo {

namespace {

// The whole text must be a decimal number with nothing after it and not negative: "" fails because
// from_chars finds no digits, "12x" fails the end check, and "-3" parses but fails the sign test.
bool ParseCount(const std::string& text, long long& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && out >= 0;
}

// Splits at commas, and every piece, even the one after a final comma, must be a count, so "1,,2"
// and "5," fail. Duplicates collapse in the set, and a repeated --png-at adds to the same set.
bool ParseList(const std::string& text, std::set<long long>& out) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    long long n = 0;
    if (!ParseCount(text.substr(pos, comma - pos), n)) return false;
    out.insert(n);
    pos = comma + 1;
  }
  return true;
}

}  // namespace

std::optional<RunnerOptions> ParseRunnerOptions(const std::vector<std::string>& args, std::string& error) {
  RunnerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "--version" || flag == "--summary") {
      (flag == "--help" ? options.help : flag == "--version" ? options.version : options.summary) = true;
      continue;
    }
    if (flag == "--no-screenshots") {
      options.noScreenshots = true;
      continue;
    }
    static const std::set<std::string> kWithValue = {"--dir",    "--replay",  "--input",  "--frames",
                                                     "--trace",  "--png-at",  "--png-dir", "--dump-assets", "--record"};
    if (!kWithValue.count(flag)) {
      error = (flag.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + flag;
      return std::nullopt;
    }
    // An empty value names no file or folder (the current folder would be
    // used in its place): refused as missing.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = "missing value for " + flag;
      return std::nullopt;
    }
    // Steps past the value so that the loop's own increment lands on the next flag.
    const std::string& value = args[++i];
    if (flag == "--dir") {
      options.dir = value;
    } else if (flag == "--replay") {
      options.replay = value;
    } else if (flag == "--input") {
      options.input = value;
    } else if (flag == "--frames") {
      if (!ParseCount(value, options.frames)) {
        error = "--frames needs a whole number: " + value;
        return std::nullopt;
      }
    } else if (flag == "--trace") {
      options.trace = value;
    } else if (flag == "--png-at") {
      if (!ParseList(value, options.pngAt)) {
        error = "--png-at needs comma-separated present numbers: " + value;
        return std::nullopt;
      }
    } else if (flag == "--png-dir") {
      options.pngDir = value;
    } else if (flag == "--dump-assets") {
      options.dumpAssets = value;
    } else if (flag == "--record") {
      options.record = value;
    } else {
      error = "unknown option " + flag;
      return std::nullopt;
    }
  }
  // These checks run only after all arguments are read, so the order of options on the line does
  // not matter.
  if (!options.replay.empty() && !options.input.empty()) {
    error = "--input and --replay cannot be used together";
    return std::nullopt;
  }
  if (options.summary && options.replay.empty()) {
    error = "--summary needs --replay";
    return std::nullopt;
  }
  if (!options.record.empty() && !options.replay.empty()) {
    error = "--record records a run from --input, not a replay";
    return std::nullopt;
  }
  // --dump-assets must stand alone: the flag and its value make exactly two arguments.
  if (!options.dumpAssets.empty() && args.size() != 2) {
    error = "--dump-assets takes no other options";
    return std::nullopt;
  }
  return options;
}

}  // namespace zo
