#pragma once
// Rewriting a recording's text the ways a copier would: every event line
// changed, or one piece replaced.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zo::test {

// Every event line (not the header, not the end) rewritten by `change`.
inline std::string EachEvent(const std::string& recording,
                             const std::function<std::string(long long present, const std::string& rest)>& change) {
  static const std::regex event(R"(^(\d+)(:\d+ \S+.*)$)");
  std::string out, line;
  std::istringstream lines(recording);
  while (std::getline(lines, line)) {
    std::smatch m;
    out += std::regex_match(line, m, event) ? change(std::stoll(m[1]), m[2]) : line;
    out += '\n';
  }
  return out;
}

// The first `from` replaced by `to` (a test failure when there is none).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct RecordingCopy {
  std::string name;
  std::string recording;
};

// Copies of the runner's recording of tests/web/scripts/whole-game.txt that
// change its bytes but not its game (its header has no zo.cfg nor zo.dat).
inline std::vector<RecordingCopy> CopiesOfTheWholeGame(const std::string& original) {
  const std::string files = "zo.cfg missing\nzo.dat missing\n";
  return {
      {"display settings and best score",
       Replaced(original, files, "zo.cfg bytes 0\\r\\n1.00000000\\r\\n1\\r\\n3\\r\\n0\\r\\n4\\r\\n\nzo.dat bytes 99999\\r\\n\n")},
      {"leading zeros", Replaced(Replaced(original, "\n46:1 down space", "\n0046:1 down space"), files,
                                 "zo.cfg bytes 16\\r\\n1.0\\r\\n01\\r\\n1\\r\\n1\\r\\n04\\r\\n\nzo.dat missing\n")},
      {"every event a present later",
       Replaced(EachEvent(original, [](long long p, const std::string& rest) { return std::to_string(p + 1) + rest; }),
                "\n2960 end", "\n2961 end")},
      {"a key let go that was not down", Replaced(original, "\n20:1 down space", "\n5:1 up left\n20:1 down space")},
  };
}

// The same game with left and right swapped after `present`: another game
// that starts alike.
inline std::string SwappedAfter(const std::string& recording, long long present) {
  return EachEvent(recording, [present](long long p, std::string rest) {
    if (p > present) {
      rest = std::regex_replace(rest, std::regex("left"), "X");
      rest = std::regex_replace(rest, std::regex("right"), "left");
      rest = std::regex_replace(rest, std::regex("X"), "right");
    }
    return std::to_string(p) + rest;
  });
}

}  // namespace zo::test
