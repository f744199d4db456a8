// The base, the player's shot, and what step 15 draws.
#include <gtest/gtest.h>

#include "game/game_loop.h"
#include "game_fixture.h"

namespace zo::test {
namespace {

using PlayerTest = GameFixture;

TEST_F(PlayerTest, BaseStopsAt10And297) {
  const struct {
    float startX;
    bool left;
    bool right;
    int frames;
    float endX;
  } cases[] = {
      {40.0f, true, false, 100, 10.0f},   {290.0f, false, true, 100, 297.0f},
      {10.0f, true, true, 5, 11.0f},      {40.0f, true, true, 5, 40.0f},
      {297.0f, true, true, 5, 297.0f},    {100.0f, false, true, 3, 103.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startX);
    StartFirstWave();
    Hush();
    program.game.baseX = c.startX;
    if (c.left) Hold(kKeyLeft);
    if (c.right) Hold(kKeyRight);
    Frames(c.frames);
    EXPECT_EQ(program.game.baseX, c.endX);
    Release(kKeyLeft);
    Release(kKeyRight);
  }
}

// Fired from x 40 at x 45; tested at y 212 down to 2 in 71 frames and gone
// in the 72nd; presses while it flies are used up.
TEST_F(PlayerTest, OneShotAtATime) {
  StartFirstWave();
  Hush();
  Sounds();
  Tap(kKeySpace);
  Frames(1);
  EXPECT_TRUE(program.game.playerShotActive);
  EXPECT_EQ(program.game.playerShotX, 45);
  EXPECT_EQ(program.game.playerShotY, 212);
  EXPECT_EQ(program.game.shotsFired, 1);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"sfx/shoot.wav"});
  Hold(kKeySpace);  // a new press while the shot flies: lost
  Frames(69);
  EXPECT_EQ(program.game.playerShotY, 5);
  Frames(1);
  EXPECT_TRUE(program.game.playerShotActive);
  EXPECT_EQ(program.game.playerShotY, 2);
  Frames(1);
  EXPECT_FALSE(program.game.playerShotActive);
  EXPECT_EQ(program.game.playerShotY, -1);
  Frames(5);  // still held: no further shot
  EXPECT_FALSE(program.game.playerShotActive);
  EXPECT_EQ(program.game.shotsFired, 1);
  Release(kKeySpace);
  Tap(kKeySpace);
  Frames(1);
  EXPECT_EQ(program.game.shotsFired, 2);
}

TEST_F(PlayerTest, ShotsTowardTheShipClearTheBonusFrom20On) {
  StartFirstWave();
  Hush();
  for (int shot = 1; shot <= 22; ++shot) {
    program.game.playerShotActive = false;
    Tap(kKeySpace);
    Frames(1);
    EXPECT_EQ(program.game.ufoBonusEligible, shot < 20) << shot;
  }
}

// Base, ground line, shot and icons in cyan at 0.8 in colour mode; all white
// in mono; the colour is white again at the end of the frame.
TEST_F(PlayerTest, BaseLineShotAndIconsByColourMode) {
  const struct {
    int colourMode;
    std::uint32_t shade;
  } cases[] = {{1, 0x00CCCCu}, {0, 0xCCCCCCu}, {7, 0x00CCCCu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colourMode);
    program.settings.colourMode = c.colourMode;
    StartFirstWave();
    Hush();
    program.game.baseX = 200.0f;
    AimShotAt(230, 150);
    Frames(1);
    // Base gun (rows 1 and 2, columns 6 and 7), ground line ends, shot bar.
    EXPECT_EQ(Pixel(206, 216), c.shade);
    EXPECT_EQ(Pixel(10, 226), c.shade);
    EXPECT_EQ(Pixel(310, 225), c.shade);
    EXPECT_EQ(Pixel(311, 226), 0u);
    EXPECT_EQ(Pixel(230, 150), c.shade);
    // Three lives: two reserve icons at x 5 and 25, none at 45.
    EXPECT_EQ(Pixel(11, 231), c.shade);
    EXPECT_EQ(Pixel(31, 231), c.shade);
    EXPECT_EQ(Pixel(51, 231), 0u);
    EXPECT_EQ(program.canvas.state.red, 255);
    EXPECT_EQ(program.canvas.state.green, 255);
    EXPECT_EQ(program.canvas.state.blue, 255);
  }
}

// Keys pressed during a death sequence are not read then; the first frame
// of the next phase fires at once.
TEST_F(PlayerTest, PressesDuringADeathSequenceWaitForTheNextPhase) {
  StartFirstWave();
  Hush();
  program.invaderShots.Append(InvaderShot{.ShotX = 44.0f, .ShotY = 213.0f});
  Frames(1);
  ASSERT_EQ(program.game.lives, 2);
  Tap(kKeySpace);
  Hold(kKeyRight);
  EXPECT_EQ(Frames(200), 118);
  EXPECT_FALSE(program.game.playerShotActive);
  EXPECT_EQ(program.game.baseX, 40.0f);
  StartPhase(program);
  Frames(1);
  EXPECT_TRUE(program.game.playerShotActive);
  EXPECT_EQ(program.game.baseX, 41.0f);
  EXPECT_EQ(program.game.playerShotX, 46);
}

}  // namespace
}  // namespace zo::test
