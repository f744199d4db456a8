// Whole games from scripted input: the same input gives the same game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/game_loop.h"
#include "game_fixture.h"
#include "support/scripted_platform.h"
#include "shell/game_digest.h"
#include "platform/keys.h"

namespace zo::test {
namespace {

// The game's state digest, and every eighth present the picture as well.
std::uint64_t StateHash(Program& p, bool withPicture) {
  std::uint64_t h = GameStateDigest(p);
  if (withPicture) {
    for (const std::uint32_t px : p.canvas.picture.pixels) h = (h ^ px) * 1099511628211ull;
  }
  return h;
}

// Fire every 20 frames while sweeping the base from side to side.
InputScript PlayerScript() {
  InputScript script;
  for (long long present = 0; present < 20000; present += 20) {
    script.events.push_back({present, ScriptAction::KeyTap, kKeySpace, 0, 0.0f});
  }
  for (long long present = 10; present < 20000; present += 400) {
    script.events.push_back({present, ScriptAction::KeyDown, kKeyRight, 0, 0.0f});
    script.events.push_back({present + 200, ScriptAction::KeyUp, kKeyRight, 0, 0.0f});
    script.events.push_back({present + 200, ScriptAction::KeyDown, kKeyLeft, 0, 0.0f});
    script.events.push_back({present + 400, ScriptAction::KeyUp, kKeyLeft, 0, 0.0f});
  }
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.present < b.present; });
  return script;
}

struct GameRun {
  std::vector<std::uint64_t> hashes;
  std::int32_t score = 0;
  std::int32_t waves = 0;
};

GameRun PlayOneGame() {
  ScriptedPlatform platform(".", PlayerScript());
  Program program(platform);
  program.screen.SDepth = 0;
  StartUp(program, StartFiles::None);
  GameRun run;
  // The picture of every 8th present, the state of every one.
  program.afterPresent = [&](Program& p) { run.hashes.push_back(StateHash(p, run.hashes.size() % 8 == 0)); };
  RunGame(program);
  run.score = program.scores.score;
  run.waves = program.game.waveNumber;
  return run;
}

TEST(GameReplay, SameInputGivesTheSameGameFrameByFrame) {
  const GameRun first = PlayOneGame();
  const GameRun second = PlayOneGame();
  EXPECT_GT(first.score, 0);
  ASSERT_GT(first.hashes.size(), 400u);
  ASSERT_EQ(first.hashes.size(), second.hashes.size());
  for (std::size_t i = 0; i < first.hashes.size(); ++i) {
    ASSERT_EQ(first.hashes[i], second.hashes[i]) << "present " << i + 1;
  }
}

}  // namespace
}  // namespace zo::test
