/*
 * Starts each wave. BuildWave first moves on the wave number. It then clears the bunkers and
 * falling shots, lowers the formation top and resets the march settings. Next it rebuilds the
 * bunkers from the configured count. Last, it picks the entry side and direction from the wave
 * number and lays out the invaders. The entry must be stored before CreateInvaders runs, because
 * that function reads formationStartX and waveTopY back from the game state.
 */
#include "game/wave_build.h"

#include "assets/bunker_shape.h"
#include "program/program.h"

namespace zo {

namespace {

constexpr std::int32_t kLowestWaveTopY = 100;
constexpr std::int32_t kWaveTopYStep = 9;
constexpr int kColumns = 10;
constexpr int kRows = 5;

struct Entry {
  std::int32_t direction;
  std::int32_t startX;
};

// Waves 1, 4, 7 ... start on screen moving left; waves 2, 5, 8 ... off the
// right edge moving left; waves 3, 6, 9 ... off the left edge moving right.
Entry EntryFor(std::int32_t waveNumber) {
  // waveNumber is incremented before this call, so the first wave is 1 and takes case 1. Wave 4
  // gives 4 % 3 = 1 and wave 6 gives 0, which falls to the default.
  switch (waveNumber % 3) {
    case 1: return Entry{-1, 100};
    case 2: return Entry{-1, 300};
    default: return Entry{+1, -220};
  }
}

void RebuildBunkers(Program& program) {
  // Each block position that the bunker shape produces becomes one Shield at that position,
  // converted to float.
  ProduceBunkerBlocks(program.settings.bunkerCount, [&](int x, int y) {
    program.shields.Append(Shield{.ShieldX = static_cast<float>(x), .ShieldY = static_cast<float>(y)});
  });
}

// Column by column, top row first within a column: the order of every pass.
void CreateInvaders(Program& program) {
  const GameState& game = program.game;
  // With formationStartX 100 and waveTopY 100, column 3, row 2 lands at (160, 136). Frame runs 1,
  // 0, 1, 0, 1 down a column, and invtype is the row number, 1 to 5.
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      program.invaders.Append(Invader{
          .intInvaderX = static_cast<float>(game.formationStartX + 20 * column),
          .intInvaderY = static_cast<float>(game.waveTopY + 18 * row),
          .frame = row % 2,
          .invtype = row,
          .dframe = 0,
          .dalpha = 0.0f,
      });
    }
  }
}

}  // namespace

void BuildWave(Program& program) {
  GameState& game = program.game;
  game.waveNumber += 1;
  program.shields.Clear();
  program.invaderShots.Clear();
  // The wave top moves 9 lower only while it is still below 100, so 95 becomes 104 and then stays
  // there for every later wave.
  if (game.waveTopY < kLowestWaveTopY) game.waveTopY += kWaveTopYStep;
  game.marchInterval = 50.0f;
  game.fireChanceRange = 500;
  game.formationSpeed = 0.125f;
  game.marchSoundIndex = 1;
  game.marchTimer = 0.0f;
  game.formationDx = 0.0f;
  game.formationDy = 0.0f;
  RebuildBunkers(program);
  // This must come after the resets and before CreateInvaders, which places its columns from
  // formationStartX.
  const Entry entry = EntryFor(game.waveNumber);
  game.marchDirection = entry.direction;
  game.formationStartX = entry.startX;
  CreateInvaders(program);
}

}  // namespace zo
