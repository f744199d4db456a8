// A game's identity in the runner's summary: the state's digests every ten
// seconds of play and at the end are the same for every recording of one
// game, however its bytes were changed, and differ as soon as play does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim_run.h"

namespace zo {
namespace {

std::string RunOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

class GameIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::FreshFolder("identity");
    // The runner's scripted whole game, recorded by the runner.
    RunOutput(std::string(ZO_SIM_PATH) + " --dir '" + dir_.string() + "' --input '" ZO_SOURCE_DIR
              "/tests/web/scripts/whole-game.txt' --record '" + (dir_ / "game.txt").string() + "' --frames 3000");
    original_ = test::ReadFile(dir_ / "game.txt");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The kept game's summary line.
  std::string Kept(const std::string& recording) {
    test::WriteFile(dir_ / "copy.txt", recording);
    const std::string out = RunOutput(std::string(ZO_SIM_PATH) + " --replay '" + (dir_ / "copy.txt").string() +
                                      "' --summary");
    const auto at = out.find("\"kept\":true");
    return at == std::string::npos ? std::string() : out.substr(out.rfind('{', at), out.find('\n', at) - out.rfind('{', at));
  }

  // Every event line of the recording (not the header, not the end) rewritten.
  std::string EachEvent(const std::function<std::string(long long present, const std::string& rest)>& change) const {
    static const std::regex event(R"(^(\d+)(:\d+ \S+.*)$)");
    std::string out, line;
    std::istringstream lines(original_);
    while (std::getline(lines, line)) {
      std::smatch m;
      out += std::regex_match(line, m, event) ? change(std::stoll(m[1]), m[2]) : line;
      out += '\n';
    }
    return out;
  }

  // The checkpoints as (presents into the game, digest).
  static std::vector<std::pair<long long, std::string>> Points(const std::string& line) {
    static const std::regex point(R"re(\[(\d+),"([0-9a-f]{16})"\])re");
    const std::string field = test::Field(line, "checkpoints");
    std::vector<std::pair<long long, std::string>> points;
    for (std::sregex_iterator m(field.begin(), field.end(), point), end; m != end; ++m) {
      points.emplace_back(std::stoll((*m)[1]), (*m)[2]);
    }
    return points;
  }

  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  }

  std::filesystem::path dir_;
  std::string original_;
};

TEST_F(GameIdentity, EveryCopyOfAGameHasItsCheckpointsAndEnd) {
  const std::string kept = Kept(original_);
  ASSERT_FALSE(kept.empty()) << original_.substr(0, 300);
  // Ten seconds at 60 presents a second, from the game's start.
  const long long presents = std::stoll(test::Field(kept, "presents"));
  const auto points = Points(kept);
  ASSERT_EQ(points.size(), static_cast<std::size_t>((presents - 1) / 600)) << kept;
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].first, 600 * static_cast<long long>(i + 1));
  EXPECT_TRUE(std::regex_match(test::Field(kept, "endDigest"), std::regex(R"("[0-9a-f]{16}")")));
  EXPECT_EQ(test::Field(kept, "style"), "1");

  const std::string header = "zo.cfg missing\nzo.dat missing\n";
  const struct {
    const char* name;
    std::string recording;
  } copies[] = {
      {"display settings and best score",
       Replaced(original_, header, "zo.cfg bytes 0\\r\\n1.00000000\\r\\n1\\r\\n3\\r\\n0\\r\\n4\\r\\n\nzo.dat bytes 99999\\r\\n\n")},
      {"leading zeros", Replaced(Replaced(original_, "\n46:1 down space", "\n0046:1 down space"), header,
                                 "zo.cfg bytes 16\\r\\n1.0\\r\\n01\\r\\n1\\r\\n1\\r\\n04\\r\\n\nzo.dat missing\n")},
      {"every event a present later",
       Replaced(EachEvent([](long long p, const std::string& rest) { return std::to_string(p + 1) + rest; }),
                "\n2960 end", "\n2961 end")},
      {"a key let go that was not down", Replaced(original_, "\n20:1 down space", "\n5:1 up left\n20:1 down space")},
  };
  for (const auto& copy : copies) {
    const std::string line = Kept(copy.recording);
    EXPECT_EQ(Points(line), points) << copy.name;
    EXPECT_EQ(test::Field(line, "endDigest"), test::Field(kept, "endDigest")) << copy.name;
  }
}

TEST_F(GameIdentity, PlayThatDiffersGivesOtherDigestsFromThatPointOn) {
  const std::string kept = Kept(original_);
  // The same input for the first 21 seconds, then left and right swapped.
  const std::string other = Kept(EachEvent([](long long p, std::string rest) {
    if (p > 1300) rest = std::regex_replace(std::regex_replace(std::regex_replace(rest, std::regex("left"), "X"),
                                                               std::regex("right"), "left"),
                                            std::regex("X"), "right");
    return std::to_string(p) + rest;
  }));
  const auto points = Points(kept), otherPoints = Points(other);
  ASSERT_GE(points.size(), 3u);
  ASSERT_GE(otherPoints.size(), 3u);
  EXPECT_EQ(otherPoints[0], points[0]);  // 10 seconds
  EXPECT_EQ(otherPoints[1], points[1]);  // 20 seconds
  EXPECT_NE(otherPoints[2], points[2]);
  EXPECT_NE(test::Field(other, "endDigest"), test::Field(kept, "endDigest"));
  // The style changes collisions: the same input is another game.
  const std::string styled = Kept(Replaced(original_, "zo.cfg missing", "zo.cfg bytes 16\\r\\n1.00000000\\r\\n3\\r\\n1\\r\\n1\\r\\n4\\r\\n"));
  EXPECT_EQ(test::Field(styled, "style"), "3");
  const auto styledPoints = Points(styled);
  ASSERT_FALSE(styledPoints.empty()) << styled;
  EXPECT_NE(styledPoints[0], points[0]);
}

}  // namespace
}  // namespace zo
