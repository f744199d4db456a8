// Game start, play phases, wave builds and the end of a game.
#include <gtest/gtest.h>

#include "game/formation.h"
#include "game/game_loop.h"
#include "game/scoring.h"
#include "game/wave_build.h"
#include "game_fixture.h"

namespace zo::test {
namespace {

using WaveTest = GameFixture;

TEST_F(WaveTest, WavesEnterByNumberAndStepDownTo100) {
  const struct {
    int wave;
    float leftX;
    int direction;
    float topRowY;
  } cases[] = {
      {1, 120.0f, -1, 37.0f}, {2, 320.0f, -1, 46.0f},  {3, -200.0f, +1, 55.0f},
      {4, 120.0f, -1, 64.0f}, {10, 120.0f, -1, 118.0f}, {11, 320.0f, -1, 118.0f},
  };
  StartGame(program);
  int built = 0;
  for (const auto& c : cases) {
    while (built < c.wave) {
      program.invaders.Clear();
      BuildWave(program);
      ++built;
    }
    SCOPED_TRACE(c.wave);
    const auto invaders = Invaders();
    ASSERT_EQ(invaders.size(), 50u);
    EXPECT_EQ(program.game.marchDirection, c.direction);
    // Column by column, top row first within a column.
    for (int i = 0; i < 50; ++i) {
      const Invader& inv = *invaders[i];
      const int column = i / 5, row = i % 5 + 1;
      EXPECT_EQ(inv.intInvaderX, c.leftX + 20.0f * column);
      EXPECT_EQ(inv.intInvaderY, c.topRowY + 18.0f * (row - 1));
      EXPECT_EQ(inv.invtype, row);
      EXPECT_EQ(inv.frame, row % 2);
      EXPECT_EQ(inv.dframe, 0);
    }
  }
}

TEST_F(WaveTest, WaveBuildRestoresBunkersDropsShotsAndKeepsTheBase) {
  StartFirstWave();
  EXPECT_EQ(program.game.waveNumber, 1);
  EXPECT_EQ(program.shields.Count(), 240u);
  RemoveFirstBlock();
  program.invaderShots.Append(InvaderShot{.ShotX = 100.0f, .ShotY = 100.0f});
  program.game.baseX = 200.0f;
  program.game.playerShotActive = true;
  program.game.playerShotY = 100;
  program.game.formationSpeed = 2.0f;
  program.game.marchInterval = 3.0f;
  program.invaders.Clear();
  StartPhase(program);
  EXPECT_EQ(program.game.waveNumber, 2);
  EXPECT_EQ(program.shields.Count(), 240u);
  EXPECT_TRUE(program.invaderShots.Empty());
  EXPECT_EQ(program.game.baseX, 200.0f);
  EXPECT_TRUE(program.game.playerShotActive);
  EXPECT_EQ(program.game.formationSpeed, 0.125f);
  EXPECT_EQ(program.game.marchInterval, 50.0f);

  program.settings.bunkerCount = 0;
  program.invaders.Clear();
  BuildWave(program);
  EXPECT_TRUE(program.shields.Empty());
}

// A formation entering from off screen crosses the limit on its own side
// without reversing; wave 1 reverses once its left column is at exactly 5.
TEST_F(WaveTest, FormationReversesOnlyAtTheLimitItMovesToward) {
  StartGame(program);
  for (int wave = 1; wave <= 3; ++wave) {
    SCOPED_TRACE(wave);
    program.invaders.Clear();
    StartPhase(program);
    Hush();
    const float startY = Invaders()[0]->intInvaderY;
    const int direction = program.game.marchDirection;
    Frames(919);
    EXPECT_EQ(program.game.marchDirection, direction);
    EXPECT_EQ(Invaders()[0]->intInvaderY, startY);
    EXPECT_EQ(Invaders()[0]->intInvaderX, (wave == 1 ? 120.0f : wave == 2 ? 320.0f : -200.0f) +
                                              direction * 0.125f * 919);
  }
}

TEST_F(WaveTest, Wave1ReversesAfterFrame920AndStepsDownForOneFrame) {
  StartFirstWave();
  Hush();
  Frames(919);
  EXPECT_GT(Invaders()[0]->intInvaderX, 5.0f);
  Frames(1);
  EXPECT_EQ(Invaders()[0]->intInvaderX, 5.0f);
  EXPECT_EQ(program.game.marchDirection, +1);
  EXPECT_FALSE(program.game.edgeReached);
  Frames(1);
  EXPECT_EQ(Invaders()[0]->intInvaderX, 5.125f);
  EXPECT_EQ(Invaders()[0]->intInvaderY, 41.5f);
  EXPECT_EQ(Invaders()[49]->intInvaderX, 185.125f);
  Frames(1);
  EXPECT_EQ(Invaders()[0]->intInvaderX, 5.25f);
  EXPECT_EQ(Invaders()[0]->intInvaderY, 41.5f);
}

// After a lost life the next phase keeps formation, bunkers and falling
// shots, and puts the base back at 40 with the ship count restarted.
TEST_F(WaveTest, LostLifeKeepsTheWaveAndResetsThePhase) {
  StartFirstWave();
  Hush();
  Frames(30);
  program.game.baseX = 100.0f;
  program.game.shotsFired = 9;
  program.game.ufoBonusEligible = false;
  RemoveFirstBlock();
  program.invaderShots.Append(InvaderShot{.ShotX = 20.0f, .ShotY = -100.0f});
  // A bomb just above the base hits it in the next frame.
  program.invaderShots.Append(InvaderShot{.ShotX = 104.0f, .ShotY = 213.0f});
  const int framesToEnd = Frames(200);
  EXPECT_EQ(framesToEnd, 119);  // the hit frame and 118 more
  EXPECT_EQ(program.game.lives, 2);
  const float x = Invaders()[0]->intInvaderX;
  const float speed = program.game.formationSpeed;
  StartPhase(program);
  EXPECT_EQ(program.game.waveNumber, 1);
  EXPECT_EQ(Invaders()[0]->intInvaderX, x);
  EXPECT_EQ(program.game.formationSpeed, speed);
  EXPECT_EQ(program.game.baseX, 40.0f);
  EXPECT_EQ(program.game.deathTimer, 0.0f);
  EXPECT_EQ(program.game.shotsFired, 0);
  EXPECT_EQ(program.game.ufoTriggerShots, 22);
  EXPECT_TRUE(program.game.ufoBonusEligible);
  EXPECT_EQ(program.shields.Count(), 239u);  // the damage stays
  ASSERT_FALSE(program.invaderShots.Empty());  // still falling into the next life
}

TEST_F(WaveTest, ClearedWaveEndsThePhase120FramesAfterTheLastRemoval) {
  StartFirstWave();
  Hush();
  for (Invader* inv : Invaders()) KillInvader(program, *inv);
  program.game.playerShotActive = false;
  EXPECT_EQ(Frames(33), 33);
  EXPECT_EQ(program.invaders.Count(), 50u);
  EXPECT_FALSE(PlayFrame(program));  // the 34th fading frame removes them all
  EXPECT_TRUE(program.invaders.Empty());
  EXPECT_EQ(program.game.waveClearFrames, 1);
  EXPECT_EQ(Frames(500), 119);
  EXPECT_EQ(program.game.waveClearFrames, 120);
  StartPhase(program);
  EXPECT_EQ(program.game.waveNumber, 2);
  EXPECT_EQ(program.invaders.Count(), 50u);
}

// Both counters run; the wave-clear count gets to 120 first, and the next
// phase still returns the base to 40 since deathTimer is above 0.
TEST_F(WaveTest, WaveClearCountCanEndAPhaseDuringADeathSequence) {
  StartFirstWave();
  program.invaders.Clear();
  program.game.waveClearFrames = 50;
  program.game.baseX = 150.0f;
  Tap(kKeyEscape);
  EXPECT_EQ(Frames(500), 70);
  EXPECT_EQ(program.game.deathTimer, 71.0f);
  StartPhase(program);
  EXPECT_EQ(program.game.baseX, 40.0f);
  EXPECT_EQ(program.game.waveNumber, 2);
}

struct Presents {
  int game = 0;
  int gameOver = 0;
};

TEST_F(WaveTest, EscapeEndsTheGameAfterTheFadeAndTheTypedText) {
  Presents seen;
  program.afterPresent = [&](Program& p) {
    // The typed "G" collects on top of the last picture of the game.
    if (p.current == ScreenId::Game) {
      if (++seen.game == 119) {
        EXPECT_EQ(LitPixels(110, 115, 117, 130), 0);
      }
    } else if (++seen.gameOver == 1) {
      EXPECT_GT(LitPixels(110, 115, 117, 130), 0);
    }
  };
  program.game.lives = 7;
  program.game.ufoX = 55.0f;  // left from an earlier game: reset, not stopped
  Tap(kKeyEscape);
  RunGame(program);
  EXPECT_EQ(seen.game, 119);
  EXPECT_EQ(seen.gameOver, 400);
  EXPECT_EQ(program.game.lives, 0);
  EXPECT_EQ(program.game.waveNumber, 1);
  EXPECT_TRUE(program.sound.TakeStops().empty());
  for (const std::string& name : Sounds()) EXPECT_NE(name, "sfx/boom.wav");
}

TEST_F(WaveTest, GameOverSilencesAShipStillFlying) {
  StartFirstWave();
  program.game.ufoX = 200.0f;
  program.game.ufoChannel = 0;
  GameOver(program);
  EXPECT_EQ(program.sound.TakeStops(), std::vector<int>{0});
  EXPECT_EQ(platform.Presents(), 400);
  EXPECT_EQ(program.current, ScreenId::GameOver);
  EXPECT_EQ(program.game.ufoX, 200.0f);
}

}  // namespace
}  // namespace zo::test
