// Score, extra lives, the death sequence and its fading base.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "game/formation.h"
#include "game/game_loop.h"
#include "game/scoring.h"
#include "game_fixture.h"

namespace zo::test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using ScoringTest = GameFixture;

TEST_F(ScoringTest, ExtraLifeAtEachDoubledThreshold) {
  const struct {
    std::int32_t score;
    std::int32_t points;
    std::int32_t threshold;
    bool life;
    std::int32_t nextThreshold;
  } cases[] = {
      {1490, 10, 1500, true, 3000},          {2980, 10, 3000, false, 3000},
      {2990, 10, 3000, true, 6000},          {5990, 20, 6000, true, 12000},
      {1400, 300, 1500, true, 3000},         // one ship hit, one life
      {1572863990, 10, 1572864000, true, kMax},  // the last doubling stops at the maximum
      {kMax - 5, 30, kMax, false, kMax},     // the score stops there too; no life at it
      {kMax, 300, kMax, false, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    StartGame(program);
    program.scores.score = c.score;
    program.game.nextBonusScore = c.threshold;
    Sounds();
    AddScore(program.scores, c.points);
    ExtraLifeCheck(program);
    EXPECT_EQ(program.scores.score, c.score > kMax - c.points ? kMax : c.score + c.points);
    EXPECT_EQ(program.game.lives, c.life ? 4 : 3);
    EXPECT_EQ(program.game.nextBonusScore, c.nextThreshold);
    EXPECT_EQ(Sounds(), c.life ? std::vector<std::string>{"sfx/bonuslife.wav"} : std::vector<std::string>{});
  }
}

// From 1500 on every doubling gives one life, 21 in all, however long the
// score keeps growing; nothing wraps past the 32-bit maximum.
TEST_F(ScoringTest, LivesStopAtTheTopOfTheRange) {
  StartGame(program);
  Sounds();
  for (std::int64_t added = 0; added < std::int64_t{kMax} + 100000; added += 300) {
    AddScore(program.scores, 300);
    ExtraLifeCheck(program);
    if (program.scores.score == kMax) {
      for (int more = 0; more < 5; ++more) {
        AddScore(program.scores, 300);
        ExtraLifeCheck(program);
      }
      break;
    }
  }
  EXPECT_EQ(program.scores.score, kMax);
  EXPECT_EQ(program.game.nextBonusScore, kMax);
  EXPECT_EQ(program.game.lives, 3 + 21);
  EXPECT_EQ(Sounds().size(), 21u);
}

// A base hit in frame E with three lives: the base fades from 59/60 and is
// gone from frame E + 59; the icons drop from two to one at once; the phase
// ends after frame E + 118.
TEST_F(ScoringTest, DeathSequenceFadesTheBaseAndEndsThePhase) {
  StartFirstWave();
  Hush();
  program.game.baseX = 100.0f;
  program.invaderShots.Append(InvaderShot{.ShotX = 104.0f, .ShotY = 213.0f});
  Frames(1);
  EXPECT_EQ(Pixel(107, 220), 0x00FAFAu);  // cyan at 250 / 255
  EXPECT_EQ(Pixel(11, 231), 0x00CCCCu);
  EXPECT_EQ(Pixel(31, 231), 0u);
  Frames(58);
  EXPECT_EQ(Pixel(107, 220), 0x000404u);  // frame E + 58, drawn with deathTimer 59
  Frames(1);
  EXPECT_EQ(Pixel(107, 220), 0u);
  EXPECT_EQ(Pixel(20, 226), 0x00CCCCu);  // the ground line does not fade
  EXPECT_EQ(Frames(100), 59);
  EXPECT_EQ(program.game.deathTimer, 120.0f);
}

TEST_F(ScoringTest, EscapeAndLandingEndTheGameWhateverTheLives) {
  for (const bool landing : {false, true}) {
    SCOPED_TRACE(landing);
    StartFirstWave();
    Hush();
    if (landing) {
      Invaders()[9]->intInvaderY = 204.0f;
    } else {
      Tap(kKeyEscape);
    }
    Sounds();
    Frames(1);
    EXPECT_EQ(program.game.lives, 0);
    EXPECT_EQ(program.game.deathTimer, 2.0f);
    // The reserve icons are gone at once only when the lives were taken
    // before the drawing: by Escape, not by the landing after the present.
    EXPECT_EQ(Pixel(11, 231), landing ? 0x00CCCCu : 0u);
    const auto sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sfx/boom.wav"), landing ? 1 : 0);
    EXPECT_EQ(Frames(200), 118);
  }
}

// A shot still in flight after Escape can score past the threshold: the
// life it brings lets the game go on with a new phase.
TEST_F(ScoringTest, ShotAfterEscapeCanEarnTheLifeThatContinuesTheGame) {
  StartFirstWave();
  Hush();
  program.scores.score = 1490;
  const Invader& target = *Invaders()[4];  // a 10-point invader
  const Point solid = LowestSolidPixel(InvaderImage(program.assets, 1, 5), target.frame);
  AimShotAt(static_cast<int>(target.intInvaderX) + solid.x, static_cast<int>(target.intInvaderY) + solid.y);
  Tap(kKeyEscape);
  Frames(1);
  EXPECT_EQ(program.scores.score, 1500);
  EXPECT_EQ(program.game.lives, 1);
  EXPECT_EQ(Frames(200), 118);
  StartPhase(program);
  EXPECT_EQ(program.game.deathTimer, 0.0f);
  EXPECT_EQ(program.game.waveNumber, 1);
}

}  // namespace
}  // namespace zo::test
