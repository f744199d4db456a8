// A game's identity in the runner's summary: the state's digests every ten
// seconds of play and at the end are the same for every recording of one
// game, however its bytes were changed, and differ as soon as play does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/recording_edits.h"
#include "support/sim_run.h"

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

  for (const auto& copy : test::CopiesOfTheWholeGame(original_)) {
    const std::string line = Kept(copy.recording);
    EXPECT_EQ(Points(line), points) << copy.name;
    EXPECT_EQ(test::Field(line, "endDigest"), test::Field(kept, "endDigest")) << copy.name;
  }
}

TEST_F(GameIdentity, PlayThatDiffersGivesOtherDigestsFromThatPointOn) {
  const std::string kept = Kept(original_);
  // The same input for the first 21 seconds, then left and right swapped.
  const std::string other = Kept(test::SwappedAfter(original_, 1300));
  const auto points = Points(kept), otherPoints = Points(other);
  ASSERT_GE(points.size(), 3u);
  ASSERT_GE(otherPoints.size(), 3u);
  EXPECT_EQ(otherPoints[0], points[0]);  // 10 seconds
  EXPECT_EQ(otherPoints[1], points[1]);  // 20 seconds
  EXPECT_NE(otherPoints[2], points[2]);
  EXPECT_NE(test::Field(other, "endDigest"), test::Field(kept, "endDigest"));
  // The style changes collisions: the same input is another game.
  const std::string styled = Kept(test::Replaced(original_, "zo.cfg missing", "zo.cfg bytes 16\\r\\n1.00000000\\r\\n3\\r\\n1\\r\\n1\\r\\n4\\r\\n"));
  EXPECT_EQ(test::Field(styled, "style"), "3");
  const auto styledPoints = Points(styled);
  ASSERT_FALSE(styledPoints.empty()) << styled;
  EXPECT_NE(styledPoints[0], points[0]);
}

}  // namespace
}  // namespace zo
