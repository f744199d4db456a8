#include "game/invader_shots.h"

#include "assets/assets.h"
#include "display/render.h"
#include "platform/platform.h"
#include "program/program.h"
#include "base/random.h"
#include "base/text.h"

namespace zo {

namespace {

constexpr float kFallPerFrame = 2.0f;
constexpr float kShotEndY = 220.0f;
constexpr float kShotTestBelowY = 180.0f;

// Sound, the player's shot cancelled, a life lost, the next frame's shot
// pass skipped, and the death sequence started.
void DestroyBase(Program& program) {
  GameState& game = program.game;
  program.sound.Play(program.assets.sounds[kSndBoom]);
  game.playerShotActive = false;
  game.lives -= 1;
  game.baseHitState = 1;
  game.deathTimer = 1.0f;
}

void TestShot(Program& program, InvaderShot& shot) {
  GameState& game = program.game;
  const Image& shotImage = program.assets.images[kImgShot];
  const int shotX = TruncateToInt(shot.ShotX);
  const int shotY = TruncateToInt(shot.ShotY);
  // Once deathTimer is above 0 no shot can hit the base, so two shots that
  // touch it in one frame cost one life. The shot itself falls on.
  if (game.deathTimer == 0.0f &&
      Collide(BaseImage(program.assets, program.settings.style), 0, TruncateToInt(game.baseX), TruncateToInt(game.baseY),
              shotImage, 0, shotX, shotY)) {
    DestroyBase(program);
  }
  const Image& block = program.assets.images[kImgBlock];
  program.shields.ForEach([&](Shield& shield) {
    if (Collide(block, 0, TruncateToInt(shield.ShieldX), TruncateToInt(shield.ShieldY), shotImage, 0, shotX, shotY)) {
      program.shields.Remove(shield);
      program.invaderShots.Remove(shot);
    }
  });
}

}  // namespace

void InvaderFireTest(Program& program, const Invader& invader) {
  const std::int32_t range = program.game.fireChanceRange - program.game.waveTopY;
  if (RandomInt(program.rng, range, 1) != 1) return;
  program.invaderShots.Append(InvaderShot{.ShotX = invader.intInvaderX + 5.0f, .ShotY = invader.intInvaderY + 10.0f});
}

void InvaderShotPass(Program& program) {
  const Image& shotImage = program.assets.images[kImgShot];
  program.invaderShots.ForEach([&](InvaderShot& shot) {
    shot.ShotY += kFallPerFrame;
    if (shot.ShotY >= kShotEndY) {
      program.invaderShots.Remove(shot);
      return;
    }
    DrawImage(program.canvas, shotImage, 0, shot.ShotX, shot.ShotY);
    if (shot.ShotY > kShotTestBelowY) TestShot(program, shot);
  });
}

void StepBaseHitState(Program& program) {
  std::int32_t& state = program.game.baseHitState;
  if (state == 2) state = 0;
  if (state == 1) state = 2;
}

}  // namespace zo
