// The mystery ship: when it comes, its flight, its points and read-out.
#include <gtest/gtest.h>

#include "game/game_loop.h"
#include "game/mystery_ship.h"
#include "game_fixture.h"
#include "base/random.h"

namespace zo::test {
namespace {

struct MysteryShipTest : GameFixture {
  // The 22nd shot of the phase, fired in the next frame.
  void FireTriggerShot() {
    program.game.shotsFired = 21;
    Tap(kKeySpace);
  }
  // A shot that, after its climb, covers the ship's full-width row 8 at
  // column 10 of where the ship will be drawn in the next frame.
  void AimAtShip() { AimShotAt(static_cast<int>(program.game.ufoX) + 1 + 10, 28); }
  void KeepInvaders(std::size_t count) {
    std::size_t kept = 0;
    program.invaders.ForEach([&](Invader& i) {
      if (++kept > count) program.invaders.Remove(i);
    });
  }
};

TEST_F(MysteryShipTest, ComesWithThe22ndShotOnlyWithMoreThan7Invaders) {
  for (const std::size_t invaders : {50u, 8u, 7u}) {
    SCOPED_TRACE(invaders);
    StartFirstWave();
    Hush();
    KeepInvaders(invaders);
    FireTriggerShot();
    program.sound.TakeStarts();
    Frames(1);
    const bool comes = invaders > 7;
    EXPECT_EQ(program.game.ufoX, comes ? 1.0f : 0.0f);
    const auto sounds = program.sound.TakeStarts();
    if (comes) {
      ASSERT_EQ(sounds.size(), 2u);
      EXPECT_EQ(sounds[1].name, "sfx/ufo.wav");
      EXPECT_EQ(sounds[1].channel, program.game.ufoChannel);
      EXPECT_EQ(Pixel(1 + 16, 20 + 8), 0xCC0000u);  // red at 0.8, drawn at x 1
    }
    // Too few: no ship in this phase, the count has passed the trigger.
    Frames(1);
    EXPECT_EQ(program.game.ufoX, comes ? 2.0f : 0.0f);
  }
}

TEST_F(MysteryShipTest, FliesTo321AndLeaves) {
  StartFirstWave();
  Hush();
  FireTriggerShot();
  Frames(1);
  Frames(319);
  EXPECT_EQ(program.game.ufoX, 320.0f);
  Frames(1);  // drawn at 321, off the screen, and gone
  EXPECT_EQ(program.game.ufoX, 0.0f);
  EXPECT_EQ(program.sound.TakeStops(), std::vector<int>{program.game.ufoChannel});
  EXPECT_EQ(program.game.shotsFired, 22);
  EXPECT_EQ(program.game.ufoTriggerShots, 36);
  EXPECT_FALSE(program.game.ufoBonusEligible);
}

TEST_F(MysteryShipTest, CannotBeHitInTheFrameItLeaves) {
  StartFirstWave();
  Hush();
  program.game.ufoX = 320.0f;
  AimShotAt(330, 28);
  Frames(1);
  EXPECT_TRUE(program.game.playerShotActive);
  EXPECT_EQ(program.scores.score, 0);
}

// A ship that entered in this phase scores 10 x r + 50 from one draw of
// 1 to 25, made before the invaders' draws; a second hit restarts the
// read-out at the new place.
TEST_F(MysteryShipTest, HitScoresTheDrawnValueAndShowsItWhereTheShipWas) {
  StartFirstWave();
  Hush();
  FireTriggerShot();
  Frames(40);
  ASSERT_EQ(program.game.ufoX, 40.0f);
  AimAtShip();
  Random expected = program.rng;
  const std::int32_t points = 10 * RandomInt(expected, 25, 1) + 50;
  program.sound.TakeStarts();
  Frames(1);
  EXPECT_EQ(program.game.ufoScoreValue, points);
  EXPECT_EQ(program.scores.score, points);
  EXPECT_EQ(program.game.ufoX, 0.0f);
  EXPECT_EQ(program.game.ufoScoreX, 41);
  EXPECT_EQ(program.game.ufoScoreTimer, 1.0f);
  EXPECT_FALSE(program.game.playerShotActive);
  EXPECT_EQ(program.game.shotsFired, 22);
  EXPECT_EQ(program.game.ufoTriggerShots, 36);
  EXPECT_EQ(program.sound.TakeStops(), std::vector<int>{program.game.ufoChannel});
  EXPECT_EQ(program.sound.TakeStarts().at(0).name, "sfx/ufoshot.wav");

  Frames(1);  // the points show where the ship was hit
  EXPECT_EQ(program.game.ufoScoreTimer, 2.0f);
  EXPECT_GT(LitPixels(41, 20, 41 + 23, 35), 0);
  Frames(117);
  EXPECT_EQ(program.game.ufoScoreTimer, 119.0f);
  Frames(1);
  EXPECT_EQ(program.game.ufoScoreTimer, 0.0f);

  program.game.ufoX = 199.0f;
  program.game.ufoScoreTimer = 50.0f;
  AimAtShip();
  Frames(1);
  EXPECT_EQ(program.game.ufoScoreX, 200);
  EXPECT_EQ(program.game.ufoScoreTimer, 1.0f);
}

TEST_F(MysteryShipTest, HitValuesAreMultiplesOf10From60To300) {
  StartFirstWave();
  std::vector<bool> seen(31, false);
  for (int hit = 0; hit < 400; ++hit) {
    program.game.ufoX = 100.0f;
    program.game.ufoBonusEligible = false;
    AimAtShip();
    program.game.playerShotY -= 3;  // the ship step alone, without the climb
    MysteryShipStep(program);
    const std::int32_t value = program.game.ufoScoreValue;
    ASSERT_TRUE(value >= 60 && value <= 300 && value % 10 == 0) << value;
    seen[value / 10] = true;
  }
  for (int v = 6; v <= 30; ++v) EXPECT_TRUE(seen[v]) << v * 10;
}

// A ship still flying when a new phase starts scores the fixed 300 until
// the 20th shot of that phase is fired, and makes no random draw.
TEST_F(MysteryShipTest, CarriedOverShipScores300) {
  StartFirstWave();
  Hush();
  FireTriggerShot();
  Frames(20);
  Tap(kKeyEscape);
  Frames(200);
  program.game.lives = 1;  // as if the sequence had earned a life
  StartPhase(program);
  Hush();
  ASSERT_GT(program.game.ufoX, 100.0f);
  AimAtShip();
  program.game.fireChanceRange = program.game.waveTopY + 1;  // every invader fires
  Random expected = program.rng;
  for (int i = 0; i < 50; ++i) RandomInt(expected, 1, 1);
  Frames(1);
  EXPECT_EQ(program.game.ufoScoreValue, 300);
  EXPECT_EQ(program.scores.score, 300);
  EXPECT_EQ(program.rng.state, expected.state);
}

TEST_F(MysteryShipTest, ShipIsTestedBeforeTheInvaders) {
  StartFirstWave();
  Hush();
  program.game.ufoX = 100.0f;
  Invader& invader = *Invaders()[0];
  const Point solid = LowestSolidPixel(InvaderImage(program.assets, 1, 1), invader.frame);
  invader.intInvaderX = 111.0f - solid.x;
  invader.intInvaderY = 31.0f - solid.y;
  AimShotAt(111, 28);  // bar rows 28 to 31: the ship's row 8 and the invader
  Frames(1);
  EXPECT_GT(program.game.ufoScoreValue, 0);
  EXPECT_EQ(Invaders()[0]->dframe, 0);
}

}  // namespace
}  // namespace zo::test
