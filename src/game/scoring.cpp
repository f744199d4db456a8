#include "game/scoring.h"

#include <limits>

#include "display/render.h"
#include "platform/platform.h"
#include "program/program.h"

namespace zo {

namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  if (b > 0 && a > kMaxInt - b) return kMaxInt;
  return a + b;
}

}  // namespace

void AddScore(Scores& scores, std::int32_t points) {
  scores.score = SaturatingAdd(scores.score, points);
}

void ExtraLifeCheck(Program& program) {
  GameState& game = program.game;
  // The threshold doubles up to the 32-bit maximum and stops there. A
  // threshold that has reached the maximum is never given: the score stops
  // at the same maximum, and would otherwise give a life at every event.
  if (program.scores.score < game.nextBonusScore || game.nextBonusScore == kMaxInt) return;
  game.lives += 1;
  program.sound.Play(program.assets.sounds[kSndBonusLife]);
  game.nextBonusScore = SaturatingAdd(game.nextBonusScore, game.nextBonusScore);
}

void StartGameEnd(Program& program) {
  program.game.lives = 0;
  program.game.deathTimer = 1.0f;
}

void DeathFade(Program& program) {
  SetAlpha(program.canvas, 1.0f - (program.game.deathTimer / 120.0f) * 2.0f);
}

void LandingStep(Program& program) {
  GameState& game = program.game;
  if (game.deathTimer != 0.0f || !game.invadersLanded) return;
  program.sound.Play(program.assets.sounds[kSndBoom]);
  game.lives = 0;
  game.deathTimer = 1.0f;
}

bool DeathStep(Program& program) {
  GameState& game = program.game;
  if (!(game.deathTimer > 0.0f)) return false;
  game.deathTimer += 1.0f;
  return game.deathTimer == 120.0f;
}

}  // namespace zo
