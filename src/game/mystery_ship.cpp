/*
 * Flies the mystery ship across the top at one pixel per frame, starting from x 1, with its sound
 * on a reserved channel, and scores it when the player's shot hits it. A ship appears when
 * shotsFired equals ufoTriggerShots, no ship is flying and at least 8 invaders remain. Leaving or
 * being hit moves the trigger on. A ufoX of 0 means no ship. DrawUfoScore fades the points of the
 * last hit over 120 frames.
 */
#include "game/mystery_ship.h"

#include "assets/assets.h"
#include "display/render.h"
#include "game/play_colours.h"
#include "game/scoring.h"
#include "platform/platform.h"
#include "program/program.h"
#include "base/random.h"
#include "base/text.h"

namespace zo {

namespace {

constexpr float kShipY = 20.0f;
constexpr float kShipGoneX = 320.0f;
constexpr std::size_t kFewestInvadersForShip = 8;
constexpr std::int32_t kShotsBetweenShips = 14;
constexpr std::int32_t kFixedBonus = 300;

// With the trigger at 22, as StartPhase sets it, shotsFired becomes 22 and the trigger becomes 36,
// so the next ship needs 14 more shots.
void CountTowardNextShip(GameState& game) {
  game.shotsFired = game.ufoTriggerShots;
  game.ufoTriggerShots += kShotsBetweenShips;
}

void Appear(Program& program) {
  GameState& game = program.game;
  // Starting at 1 rather than 0 lets the ufoX > 0 tests treat the ship as flying.
  game.ufoX = 1.0f;
  game.ufoChannel = program.sound.Reserve();
  program.sound.Play(program.assets.sounds[kSndUfo], game.ufoChannel);
}

void Leave(Program& program) {
  GameState& game = program.game;
  game.ufoBonusEligible = false;
  CountTowardNextShip(game);
  game.ufoX = 0.0f;
  program.sound.Stop(game.ufoChannel);
}

bool ShotHitsShip(const Program& program) {
  const GameState& game = program.game;
  return Collide(program.assets.images[kImgUfo], 0, TruncateToInt(game.ufoX), static_cast<int>(kShipY),
                 program.assets.images[kImgShot], 0, game.playerShotX, game.playerShotY);
}

void Hit(Program& program) {
  GameState& game = program.game;
  game.ufoScoreTimer = 1.0f;
  game.ufoScoreX = TruncateToInt(game.ufoX);
  // Without the fixed bonus, a random draw of 10, for example, scores 10 * 10 + 50 = 150.
  game.ufoScoreValue = game.ufoBonusEligible ? kFixedBonus : 10 * RandomInt(program.rng, 25, 1) + 50;
  AddScore(program.scores, game.ufoScoreValue);
  program.sound.Stop(game.ufoChannel);
  program.sound.Play(program.assets.sounds[kSndUfoShot]);
  game.playerShotActive = false;
  game.ufoX = 0.0f;
  CountTowardNextShip(game);
  ExtraLifeCheck(program);
}

}  // namespace

void DrawUfoScore(Program& program) {
  GameState& game = program.game;
  game.ufoScoreTimer += 1.0f;
  // The alpha falls as the timer rises. Hit sets the timer to 1, so the first read-out is drawn at
  // timer 2; at timer 60 the alpha is 0.5, and at 120 it is 0 and the timer resets, which ends the
  // read-out.
  SetAlpha(program.canvas, 1.0f - game.ufoScoreTimer / 120.0f);
  DrawText(program.canvas, IntegerText(game.ufoScoreValue), static_cast<float>(game.ufoScoreX), kShipY);
  SetAlpha(program.canvas, program.settings.drawAlpha);
  if (game.ufoScoreTimer == 120.0f) game.ufoScoreTimer = 0.0f;
}

void MysteryShipStep(Program& program) {
  GameState& game = program.game;
  // The ship advances before the appearance check, so a ship that has just appeared is drawn at x
  // 1 in its first frame.
  if (game.ufoX > 0.0f) game.ufoX += 1.0f;
  if (game.shotsFired == game.ufoTriggerShots && game.ufoX == 0.0f &&
      program.invaders.Count() >= kFewestInvadersForShip) {
    Appear(program);
  }
  if (!(game.ufoX > 0.0f)) return;
  UsePlayColour(program.canvas, program.settings.colourMode, kRed);
  DrawImage(program.canvas, program.assets.images[kImgUfo], 0, game.ufoX, kShipY);
  // The ship is drawn before this test, so its last frame shows it at x 321. The else branch means
  // a ship that is leaving cannot also be hit.
  if (game.ufoX > kShipGoneX) {
    Leave(program);
  } else if (game.playerShotActive && ShotHitsShip(program)) {
    Hit(program);
  }
}

void SilenceMysteryShip(Program& program) {
  if (program.game.ufoX > 0.0f) program.sound.Stop(program.game.ufoChannel);
}

}  // namespace zo
