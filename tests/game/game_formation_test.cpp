// The formation: speed and interval per kill, the march, the dying fade,
// the freeze of a death sequence, landing, and the random draws of firing.
#include <gtest/gtest.h>

#include "game/formation.h"
#include "game/game_loop.h"
#include "game/player.h"
#include "game_fixture.h"
#include "base/random.h"

namespace zo::test {
namespace {

using FormationTest = GameFixture;

TEST_F(FormationTest, KillsSpeedUpInSinglePrecisionAndShortenTheInterval) {
  const struct {
    int kills;
    float speed;
    float interval;
  } cases[] = {
      {0, 0.125f, 50.0f},       {1, 0.170000002f, 49.0f},  {10, 0.575000107f, 40.0f},
      {25, 1.25f, 25.0f},       {40, 1.92499936f, 10.0f},  {49, 2.32999992f, 1.0f},
      {50, 2.375f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kills);
    StartFirstWave();
    const auto invaders = Invaders();
    for (int k = 0; k < c.kills; ++k) KillInvader(program, *invaders[k]);
    EXPECT_EQ(program.game.formationSpeed, c.speed);
    EXPECT_EQ(program.game.marchInterval, c.interval);
  }
}

TEST_F(FormationTest, KillEffects) {
  StartFirstWave();
  Sounds();
  const auto invaders = Invaders();
  program.game.playerShotActive = true;
  const int points[] = {30, 20, 20, 10, 10};
  int score = 0;
  for (int row = 0; row < 5; ++row) {
    KillInvader(program, *invaders[row]);
    score += points[row];
    EXPECT_EQ(program.scores.score, score);
    EXPECT_EQ(invaders[row]->dframe, 1);
    EXPECT_EQ(invaders[row]->dalpha, 1.0f);
  }
  EXPECT_FALSE(program.game.playerShotActive);
  EXPECT_EQ(Sounds(), std::vector<std::string>(5, "sfx/invshot.wav"));
}

TEST_F(FormationTest, MarchNotesPlayInTurnOnEveryTick) {
  StartFirstWave();
  Hush();
  std::vector<std::string> heard;
  std::vector<int> frames;
  for (int frame = 1; frame <= 250; ++frame) {
    const int before = Invaders()[0]->frame;
    Frames(1);
    for (const std::string& name : Sounds()) {
      heard.push_back(name);
      frames.push_back(frame);
    }
    EXPECT_EQ(Invaders()[0]->frame != before, frame % 50 == 0) << frame;
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"sfx/1.wav", "sfx/2.wav", "sfx/3.wav", "sfx/4.wav", "sfx/1.wav"}));
  EXPECT_EQ(frames, (std::vector<int>{50, 100, 150, 200, 250}));
}

// A kill with the tick one frame away: the invaders after the killed one
// switch their frame in this pass, those before it do not.
TEST_F(FormationTest, KillMidPassSplitsTheAnimation) {
  StartFirstWave();
  Hush();
  Frames(48);
  auto invaders = Invaders();
  std::vector<int> before;
  for (Invader* inv : invaders) before.push_back(inv->frame);
  const Invader& target = *invaders[20];
  const Image& image = InvaderImage(program.assets, program.settings.style, target.invtype);
  const Point solid = LowestSolidPixel(image, target.frame);
  // The formation moves after the test, so aim at where it stands now.
  AimShotAt(static_cast<int>(target.intInvaderX) + solid.x, static_cast<int>(target.intInvaderY) + solid.y);
  Sounds();
  Frames(1);
  invaders = Invaders();
  EXPECT_EQ(invaders[20]->dframe, 1);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(invaders[i]->frame != before[i], i > 20) << i;
  EXPECT_EQ(program.game.marchTimer, 0.0f);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"sfx/invshot.wav", "sfx/1.wav"}));
}

TEST_F(FormationTest, KilledInvaderFadesFor34FramesAndLeavesMidPass) {
  StartFirstWave();
  Hush();
  Invader& target = *Invaders()[10];  // column 3, top row: green
  KillInvader(program, target);
  program.game.playerShotActive = false;
  float expected = 1.0f;
  for (int frame = 1; frame <= 33; ++frame) {
    Frames(1);
    expected -= 0.03f;
    ASSERT_EQ(program.invaders.Count(), 50u) << frame;
    EXPECT_EQ(Invaders()[10]->dalpha, expected);
    if (frame == 1) {
      // Drawn in its row colour at 0.97: green 247 over black.
      const Invader& dying = *Invaders()[10];
      const Point p = LowestSolidPixel(InvaderImage(program.assets, 1, 1), dying.frame);
      EXPECT_EQ(Pixel(static_cast<int>(dying.intInvaderX + 0.5f) + p.x, static_cast<int>(dying.intInvaderY) + p.y),
                0x00F700u);
    }
  }
  const float neighbourX = Invaders()[11]->intInvaderX;
  Frames(1);
  ASSERT_EQ(program.invaders.Count(), 49u);
  // The pass went on past the removed record: the next one still moved.
  EXPECT_EQ(Invaders()[10]->intInvaderX, neighbourX - 0.17f);
  EXPECT_EQ(Invaders()[10]->invtype, 2);
}

TEST_F(FormationTest, OneFireDrawPerLivingInvaderWhilePlaying) {
  StartFirstWave();
  auto drawsOf = [&](int n) {
    Random expected = program.rng;
    for (int i = 0; i < n; ++i) RandomInt(expected, 500 - 19, 1);
    return expected.state;
  };
  std::int32_t expected = drawsOf(50);
  Frames(1);
  EXPECT_EQ(program.rng.state, expected);

  KillInvader(program, *Invaders()[0]);
  program.game.playerShotActive = false;
  expected = drawsOf(49);
  Frames(1);
  EXPECT_EQ(program.rng.state, expected);

  program.game.deathTimer = 5.0f;
  expected = program.rng.state;
  Frames(1);
  EXPECT_EQ(program.rng.state, expected);
}

TEST_F(FormationTest, EveryLivingInvaderFiresFromWhereItWasDrawn) {
  StartFirstWave();
  program.game.fireChanceRange = program.game.waveTopY + 1;  // every draw is 1
  KillInvader(program, *Invaders()[1]);
  program.game.playerShotActive = false;
  Frames(1);
  const auto shots = Shots();
  ASSERT_EQ(shots.size(), 49u);
  // Made at (x + 5, y + 10) before the invader moved; fell 2 in the same frame.
  EXPECT_EQ(shots[0].ShotX, 125.0f);
  EXPECT_EQ(shots[0].ShotY, 49.0f);
  EXPECT_EQ(shots[1].ShotX, 125.0f);
  EXPECT_EQ(shots[1].ShotY, 85.0f);  // the dying second row does not fire
}

// A base hit in the frame of a due tick: the tick is skipped, so every
// invader switches its frame in every frame of the death sequence while
// nothing moves; the next phase's first frame brings the tick.
TEST_F(FormationTest, DeathSequenceFreezesTheFormationAndFlickers) {
  StartFirstWave();
  Hush();
  Frames(49);
  program.invaderShots.Append(InvaderShot{.ShotX = 44.0f, .ShotY = 213.0f});
  Sounds();
  Frames(1);
  ASSERT_EQ(program.game.deathTimer, 2.0f);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"sfx/boom.wav"});  // no march note
  EXPECT_EQ(program.game.marchTimer, 50.0f);
  const float x = Invaders()[0]->intInvaderX;
  const std::int32_t rng = program.rng.state;
  for (int i = 0; i < 10; ++i) {
    const int frame = Invaders()[7]->frame;
    Frames(1);
    EXPECT_NE(Invaders()[7]->frame, frame);
  }
  EXPECT_EQ(Invaders()[0]->intInvaderX, x);
  EXPECT_EQ(program.rng.state, rng);
  EXPECT_TRUE(Sounds().empty());
  Frames(200);
  StartPhase(program);
  Hush();
  Frames(1);
  EXPECT_EQ(program.game.marchTimer, 0.0f);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"sfx/1.wav"});
}

TEST_F(FormationTest, OnlyALivingInvaderLands) {
  for (const bool dying : {false, true}) {
    SCOPED_TRACE(dying);
    StartFirstWave();
    Hush();
    Invader& low = *Invaders()[4];
    low.intInvaderY = 204.0f;
    if (dying) KillInvader(program, low);
    Sounds();
    const int framesToEnd = Frames(200);
    EXPECT_EQ(program.game.invadersLanded, !dying);
    if (!dying) {
      EXPECT_EQ(framesToEnd, 119);
      EXPECT_EQ(program.game.lives, 0);
      EXPECT_EQ(Sounds().at(0), "sfx/boom.wav");
    } else {
      EXPECT_EQ(program.game.deathTimer, 0.0f);
    }
  }
}

}  // namespace
}  // namespace zo::test
