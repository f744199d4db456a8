// Falling invader shots: their fall and end, the base hit and the frame it
// suppresses, and blocks removed by a shot.
#include <gtest/gtest.h>

#include "game/game_loop.h"
#include "game/invader_shots.h"
#include "game_fixture.h"

namespace zo::test {
namespace {

using InvaderShotTest = GameFixture;

TEST_F(InvaderShotTest, ShotEndsOnReaching220WithoutBeingDrawn) {
  const struct {
    float startY;
    bool kept;
  } cases[] = {{216.0f, true}, {217.0f, true}, {218.0f, false}, {230.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startY);
    StartFirstWave();
    Hush();
    program.invaderShots.Append(InvaderShot{.ShotX = 300.0f, .ShotY = c.startY});
    Frames(1);
    ASSERT_EQ(program.invaderShots.Count(), c.kept ? 1u : 0u);
    // The bar of a shot drawn at y + 2 over the black screen right of the line.
    EXPECT_EQ(Pixel(301, static_cast<int>(c.startY) + 3) != 0u, c.kept);
  }
}

// Two shots touching the base in one frame cost one life; in the next frame
// no shot moves or shows; in the one after they fall on.
TEST_F(InvaderShotTest, BaseHitCostsOneLifeAndSkipsOneShotPass) {
  StartFirstWave();
  Hush();
  program.game.playerShotActive = true;
  program.game.playerShotY = 100;
  program.invaderShots.Append(InvaderShot{.ShotX = 44.0f, .ShotY = 213.0f});
  program.invaderShots.Append(InvaderShot{.ShotX = 46.0f, .ShotY = 212.0f});
  program.invaderShots.Append(InvaderShot{.ShotX = 300.0f, .ShotY = 150.0f});
  Sounds();
  Frames(1);
  EXPECT_EQ(program.game.lives, 2);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"sfx/boom.wav"});
  EXPECT_FALSE(program.game.playerShotActive);
  EXPECT_EQ(program.game.baseHitState, 2);
  EXPECT_NE(Pixel(301, 153), 0u);
  Frames(1);
  EXPECT_EQ(program.game.baseHitState, 0);
  auto shots = Shots();
  ASSERT_EQ(shots.size(), 3u);  // a shot that hit the base falls on
  EXPECT_EQ(shots[0].ShotY, 215.0f);
  EXPECT_EQ(shots[2].ShotY, 152.0f);
  EXPECT_EQ(Pixel(301, 153), 0u);
  Frames(1);
  shots = Shots();
  EXPECT_EQ(shots[0].ShotY, 217.0f);
  EXPECT_EQ(shots[2].ShotY, 154.0f);
  EXPECT_NE(Pixel(301, 155), 0u);
  EXPECT_EQ(program.game.lives, 2);
}

// Blocks of the first bunker (left edge 50): the bar, columns x + 1 and
// x + 2 and rows y + 1 to y + 4, takes every block it overlaps at once.
TEST_F(InvaderShotTest, ShotTakesEveryBlockUnderItsBar) {
  const struct {
    float shotX;
    float shotY;  // after this frame's fall
    std::vector<std::pair<int, int>> removed;
  } cases[] = {
      {54.0f, 186.0f, {{54, 190}, {56, 190}}},   // two columns of the top row
      {55.0f, 188.0f, {{56, 190}, {56, 192}}},   // two rows of one column
      {54.0f, 188.0f, {{54, 190}, {56, 190}, {54, 192}, {56, 192}}},
      {51.0f, 186.0f, {}},                       // only the transparent border overlaps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shotX * 1000 + c.shotY);
    StartFirstWave();
    Hush();
    program.invaderShots.Append(InvaderShot{.ShotX = c.shotX, .ShotY = c.shotY - 2.0f});
    Frames(1);
    EXPECT_EQ(program.shields.Count(), 240u - c.removed.size());
    for (const auto& [x, y] : c.removed) EXPECT_FALSE(HasBlock(x, y)) << x << "," << y;
    EXPECT_EQ(program.invaderShots.Empty(), !c.removed.empty());
  }
}

TEST_F(InvaderShotTest, ShotsFallOnThroughADeathSequence) {
  StartFirstWave();
  Hush();
  program.invaderShots.Append(InvaderShot{.ShotX = 300.0f, .ShotY = 100.0f});
  Tap(kKeyEscape);
  Frames(10);
  EXPECT_EQ(Shots().at(0).ShotY, 120.0f);
}

}  // namespace
}  // namespace zo::test
