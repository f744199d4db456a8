// The runner skips the drawing itself when nothing can show the pictures:
// what the game does must not change, and a screenshot still shows the frame.
#include <gtest/gtest.h>

#include "support/sim_run.h"

namespace zo {
namespace {

using test::FreshFolder;
using test::ReadFile;
using test::RunSim;

// A game of moves, shots, bunker hits, invader bombs and random draws, ended
// by Escape; then its game-over text and the title again.
std::string PlayedGame() {
  std::string script = "1 tap space\n";
  for (int present = 10; present < 600; present += 7) {
    script += std::to_string(present) + " tap space\n";
    if (present % 140 == 10) script += std::to_string(present) + ((present / 140) % 2 ? " down left\n" : " up left\n");
  }
  return script + "600 tap escape\n";
}

TEST(RunnerDrawing, TheTraceIsTheSameWithPicturesAndWithout) {
  const auto quiet = FreshFolder("quiet");
  const auto drawn = FreshFolder("drawn");
  const auto without = RunSim(quiet, PlayedGame(), "--frames 1500");
  const auto with = RunSim(drawn, PlayedGame(), "--frames 1500 --png-at 1500");
  ASSERT_EQ(without.status, 0) << without.errors;
  ASSERT_EQ(with.status, 0) << with.errors;
  ASSERT_EQ(without.trace.size(), 1500u);
  EXPECT_EQ(without.trace, with.trace);
  EXPECT_NE(with.trace[900].find("\"screen\":\"gameover\""), std::string::npos) << "the script no longer ends a game";
  EXPECT_NE(with.trace.back().find("\"screen\":\"title\""), std::string::npos);
}

TEST(RunnerDrawing, AnF10InTheScriptStillCapturesTheDrawnFrame) {
  const auto onlyKey = FreshFolder("f10");
  const auto withPicture = FreshFolder("f10-picture");
  ASSERT_EQ(RunSim(onlyKey, "1 tap f10\n", "--frames 3").status, 0);
  ASSERT_EQ(RunSim(withPicture, "1 tap f10\n", "--frames 3 --png-at 3").status, 0);
  const std::string shot = ReadFile(onlyKey / "screenshot.png");
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(shot, ReadFile(withPicture / "screenshot.png"));
}

TEST(RunnerDrawing, NoScreenshotsWritesNoFilesAndChangesNothingElse) {
  const auto shots = FreshFolder("shots");
  const auto none = FreshFolder("no-shots");
  const std::string script = "1 tap f10\n" + PlayedGame() + "700 tap f10\n";
  const auto with = RunSim(shots, script, "--frames 900");
  const auto without = RunSim(none, script, "--frames 900 --no-screenshots");
  ASSERT_EQ(with.status, 0) << with.errors;
  ASSERT_EQ(without.status, 0) << without.errors;
  EXPECT_EQ(without.trace, with.trace);
  EXPECT_TRUE(std::filesystem::exists(shots / "screenshot.png"));
  for (const char* name : {"screenshot.png", "screenshot.jpg"}) EXPECT_FALSE(std::filesystem::exists(none / name));
}

}  // namespace
}  // namespace zo
