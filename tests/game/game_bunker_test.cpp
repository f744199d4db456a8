// The player's shot against bunker blocks, and erosion by low invaders.
#include <gtest/gtest.h>

#include "game/formation.h"
#include "game/game_loop.h"
#include "game_fixture.h"

namespace zo::test {
namespace {

using BunkerTest = GameFixture;

// Shots fired from below the first bunker (left edge 50): stopped at y 203
// by a bottom-row block, or at y 200 under the arch, taking every block
// under the bar. The block that ends the shot shows for one more frame.
TEST_F(BunkerTest, PlayerShotStopsAtTheFirstBlockRowItMeets) {
  const struct {
    float baseX;
    int stopY;
    std::vector<std::pair<int, int>> removed;
  } cases[] = {
      {44.0f, 203, {{50, 204}}},             // bar over the left foot
      {50.0f, 200, {{56, 200}}},             // under the arch, one block column
      {51.0f, 200, {{56, 200}, {58, 200}}},  // under the arch, two block columns
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseX);
    StartFirstWave();
    Hush();
    program.game.baseX = c.baseX;
    Tap(kKeySpace);
    const int frames = (212 - c.stopY) / 3 + 1;
    Frames(frames - 1);
    EXPECT_TRUE(program.game.playerShotActive);
    EXPECT_EQ(program.shields.Count(), 240u);
    Frames(1);
    EXPECT_FALSE(program.game.playerShotActive);
    EXPECT_EQ(program.game.playerShotY, c.stopY);
    EXPECT_EQ(program.shields.Count(), 240u - c.removed.size());
    const auto [x, y] = c.removed.front();
    EXPECT_FALSE(HasBlock(x, y));
    EXPECT_EQ(Pixel(x, y), 0xCC0000u);  // red at 0.8, drawn once more
    Frames(1);
    EXPECT_EQ(Pixel(x, y), 0u);
  }
}

// A shot that is no longer in flight takes no block, although its last
// position lies under a block: here it is cancelled by a base hit earlier
// in the frame, or left over from an earlier wave.
TEST_F(BunkerTest, EndedShotTakesNoBlock) {
  StartFirstWave();
  Hush();
  AimShotAt(50, 204);
  program.invaderShots.Append(InvaderShot{.ShotX = 44.0f, .ShotY = 213.0f});
  Frames(1);
  ASSERT_EQ(program.game.lives, 2);
  EXPECT_EQ(program.shields.Count(), 240u);

  program.invaders.Clear();
  StartPhase(program);
  ASSERT_EQ(program.game.playerShotY, 203);
  Frames(1);
  EXPECT_EQ(program.shields.Count(), 240u);
}

// A low living invader removes every block its opaque pixels touch, before
// it moves, in play and in a death sequence; a dying one removes none.
TEST_F(BunkerTest, LowInvaderErodesBlocks) {
  const struct {
    float y;
    bool dying;
    bool deathSequence;
    bool erodes;
  } cases[] = {
      {180.0f, false, false, true},
      {180.0f, false, true, true},
      {180.0f, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dying * 1 + c.deathSequence * 2);
    StartFirstWave();
    Hush();
    Invader& low = *Invaders()[0];
    low.intInvaderX = 52.0f;
    low.intInvaderY = c.y;
    if (c.dying) KillInvader(program, low);
    program.game.playerShotActive = false;
    if (c.deathSequence) program.game.deathTimer = 3.0f;
    const Image& image = InvaderImage(program.assets, program.settings.style, low.invtype);
    std::vector<Shield> touched;
    for (const Shield& s : Shields()) {
      if (Collide(Img(kImgBlock), 0, static_cast<int>(s.ShieldX), static_cast<int>(s.ShieldY), image, low.frame, 52,
                  static_cast<int>(c.y))) {
        touched.push_back(s);
      }
    }
    ASSERT_FALSE(touched.empty());
    Frames(1);
    EXPECT_EQ(program.shields.Count(), 240u - (c.erodes ? touched.size() : 0u));
    for (const Shield& s : touched) {
      EXPECT_EQ(HasBlock(static_cast<int>(s.ShieldX), static_cast<int>(s.ShieldY)), !c.erodes);
    }
  }
}

}  // namespace
}  // namespace zo::test
