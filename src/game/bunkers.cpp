#include "game/bunkers.h"

#include "assets/assets.h"
#include "display/render.h"
#include "game/play_colours.h"
#include "program/program.h"
#include "base/text.h"

namespace zo {

namespace {

constexpr std::int32_t kShotTestBelowY = 170;

}  // namespace

void BunkerPass(Program& program) {
  GameState& game = program.game;
  const Image& block = program.assets.images[kImgBlock];
  const Image& shotImage = program.assets.images[kImgShot];
  UsePlayColour(program.canvas, program.settings.colourMode, kRed);
  // Only a shot still in flight as the pass begins is tested. A shot that
  // has ended (at the top, on the mystery ship, on an invader, or cancelled
  // by a base hit) keeps its last position but touches no block. A shot that
  // strikes a block here still takes every other block under its bar in this
  // same pass.
  const bool shotInFlight = game.playerShotActive;
  const bool shotLow = shotInFlight && game.playerShotY > kShotTestBelowY;
  program.shields.ForEach([&](Shield& shield) {
    if (shotLow && Collide(block, 0, TruncateToInt(shield.ShieldX), TruncateToInt(shield.ShieldY), shotImage, 0,
                           game.playerShotX, game.playerShotY)) {
      program.shields.Remove(shield);
      game.playerShotActive = false;
    }
    // A block struck just now is still drawn in this frame.
    DrawImage(program.canvas, block, 0, shield.ShieldX, shield.ShieldY);
  });
}

void ErodeBunkers(Program& program, const Invader& invader, const Image& image) {
  const Image& block = program.assets.images[kImgBlock];
  const int x = TruncateToInt(invader.intInvaderX);
  const int y = TruncateToInt(invader.intInvaderY);
  program.shields.ForEach([&](Shield& shield) {
    if (Collide(block, 0, TruncateToInt(shield.ShieldX), TruncateToInt(shield.ShieldY), image, invader.frame, x, y)) {
      program.shields.Remove(shield);
    }
  });
}

}  // namespace zo
