#include "game/formation.h"

#include "assets/assets.h"
#include "display/render.h"
#include "game/bunkers.h"
#include "game/invader_shots.h"
#include "game/play_colours.h"
#include "game/player.h"
#include "game/scoring.h"
#include "platform/platform.h"
#include "program/program.h"

namespace zo {

namespace {

constexpr float kLeftLimit = 5.0f;
constexpr float kRightLimit = 300.0f;
constexpr float kErosionBelowY = 170.0f;
constexpr float kLandingY = 204.0f;
constexpr float kSpeedPerKill = 0.045f;
constexpr float kFadePerFrame = 0.03f;

PlayColour RowColour(std::int32_t invtype) {
  if (invtype == 1) return kGreen;
  if (invtype == 2 || invtype == 3) return kCyan;
  return kMagenta;
}

// Firing, bunker erosion and the player-shot test, in that order.
void AliveTests(Program& program, Invader& invader, const Image& image) {
  GameState& game = program.game;
  if (game.deathTimer == 0.0f) InvaderFireTest(program, invader);
  if (invader.intInvaderY > kErosionBelowY) ErodeBunkers(program, invader, image);
  if (game.playerShotActive && PlayerShotHits(program, invader, image)) KillInvader(program, invader);
}

// One step of the fade; the record leaves the list once its alpha is below
// 0, but this visit still moves and draws it (at a clamped alpha of 0).
void Fade(Program& program, Invader& invader) {
  invader.dalpha -= kFadePerFrame;
  if (invader.dalpha < 0.0f) program.invaders.Remove(invader);
  SetAlpha(program.canvas, invader.dalpha);
}

void Move(GameState& game, Invader& invader) {
  invader.intInvaderX += game.formationDx;
  invader.intInvaderY += game.formationDy;
  if ((invader.intInvaderX <= kLeftLimit && game.formationDx < 0.0f) ||
      (invader.intInvaderX >= kRightLimit && game.formationDx > 0.0f)) {
    game.edgeReached = true;
  }
}

void VisitInvader(Program& program, Invader& invader) {
  GameState& game = program.game;
  // The interval is read anew for each invader: a kill earlier in this pass
  // counts at once for the invaders after it.
  if (game.marchTimer >= game.marchInterval) invader.frame = invader.frame == 0 ? 1 : 0;
  const Image& image = InvaderImage(program.assets, program.settings.style, invader.invtype);
  UsePlayColour(program.canvas, program.settings.colourMode, RowColour(invader.invtype));
  if (invader.dframe == 0) {
    AliveTests(program, invader, image);
  } else {
    Fade(program, invader);
  }
  if (game.deathTimer == 0.0f) Move(game, invader);
  // A kill in this visit is still drawn as a living invader, at the alpha in force.
  DrawImage(program.canvas, image, invader.frame, invader.intInvaderX, invader.intInvaderY);
  SetAlpha(program.canvas, program.settings.drawAlpha);
  if (invader.dframe == 0 && invader.intInvaderY >= kLandingY) game.invadersLanded = true;
}

}  // namespace

std::int32_t InvaderPoints(std::int32_t invtype) {
  if (invtype == 1) return 30;
  if (invtype == 2 || invtype == 3) return 20;
  return 10;
}

void FormationStep(Program& program) {
  GameState& game = program.game;
  game.formationDx = static_cast<float>(game.marchDirection) * game.formationSpeed;
  game.marchTimer += 1.0f;
}

void InvaderPass(Program& program) {
  program.invaders.ForEach([&](Invader& invader) { VisitInvader(program, invader); });
}

void MarchTick(Program& program) {
  GameState& game = program.game;
  if (game.marchTimer >= game.marchInterval) {
    game.marchTimer = 0.0f;
    program.sound.Play(program.assets.sounds[kSndMarch1 + game.marchSoundIndex - 1]);
    game.marchSoundIndex += 1;
    if (game.marchSoundIndex == 5) game.marchSoundIndex = 1;
  }
  game.formationDy = 0.0f;
  if (game.edgeReached) {
    game.edgeReached = false;
    game.formationDy = game.stepDownDistance;
    game.marchDirection = -game.marchDirection;
  }
}

void KillInvader(Program& program, Invader& invader) {
  GameState& game = program.game;
  AddScore(program.scores, InvaderPoints(invader.invtype));
  program.sound.Play(program.assets.sounds[kSndInvShot]);
  game.playerShotActive = false;
  game.formationSpeed += kSpeedPerKill;
  game.marchInterval -= 1.0f;
  invader.dframe = 1;
  invader.dalpha = 1.0f;
  ExtraLifeCheck(program);
}

}  // namespace zo
