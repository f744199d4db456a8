/*
 * Runs one game as a series of phases. StartGame resets the whole game. Each phase then calls
 * StartPhase and repeats PlayFrame until PlayFrame returns true. Phases repeat while lives remain,
 * and GameOver follows. PlayFrame fixes the order of 21 steps. Several steps run only while
 * deathTimer is 0 or baseHitState is 0, so during a death sequence the input, the formation's
 * movement and the march stop while drawing goes on.
 */
#include "game/game_loop.h"

#include "program/screenshot.h"
#include "program/text_helpers.h"
#include "game/bunkers.h"
#include "game/formation.h"
#include "game/invader_shots.h"
#include "game/mystery_ship.h"
#include "game/play_colours.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/wave_build.h"
#include "program/input.h"
#include "program/pacing.h"
#include "program/program.h"

namespace zo {

namespace {

// After the last invader has gone, or after a death or game-end sequence
// has begun, a phase ends on this count of frames.
constexpr std::int32_t kPhaseEndFrames = 120;

// Counts only the frames after the invader list is empty, and reports true on exactly the 120th.
// StartPhase resets the count to 0, so each cleared wave waits the full 120 frames.
bool WaveClearStep(Program& program) {
  GameState& game = program.game;
  if (!program.invaders.Empty()) return false;
  game.waveClearFrames += 1;
  return game.waveClearFrames == kPhaseEndFrames;
}

}  // namespace

// Only a new game clears the invaders and the bunker blocks. StartPhase keeps both, so a phase
// after a death goes on with the same wave and the damaged bunkers.
void StartGame(Program& program) {
  GameState& game = program.game;
  game.ufoScoreTimer = 0.0f;
  game.ufoScoreX = 0;
  game.waveNumber = 0;
  game.nextBonusScore = 1500;
  game.ufoX = 0.0f;
  game.lives = 3;
  program.scores.score = 0;
  game.baseSpeed = 1.0f;
  game.waveTopY = 10;
  game.playerShotX = 0;
  game.playerShotY = 0;
  game.playerShotSpeed = 3;
  game.playerShotActive = false;
  game.baseHitState = 0;
  game.invadersLanded = false;
  game.baseX = 40.0f;
  game.baseY = 215.0f;
  program.invaders.Clear();
  program.shields.Clear();
}

void StartPhase(Program& program) {
  GameState& game = program.game;
  game.ufoTriggerShots = 22;
  game.shotsFired = 0;
  game.ufoBonusEligible = true;
  game.waveClearFrames = 0;
  // deathTimer is still above 0 only when the previous phase ended in a death, so only then does
  // the base return to x 40. After a cleared wave it stays where it was.
  if (game.deathTimer > 0.0f) game.baseX = 40.0f;
  game.deathTimer = 0.0f;
  if (program.invaders.Empty()) BuildWave(program);
}

bool PlayFrame(Program& program) {
  GameState& game = program.game;
  if (game.deathTimer == 0.0f) PlayerInput(program);                     // 1
  if (KeyPressCount(program, kKeyF10) > 0) Screenshot(program);          // 2
  // The shot moves before anything tests it, so the mystery ship, the invaders and the bunkers all
  // see this frame's position.
  if (game.playerShotActive) MovePlayerShot(program);                    // 3
  DrawBackground(program, true);                                         // 4
  DrawScoreHeader(program);                                              // 5
  if (game.ufoScoreTimer > 0.0f) DrawUfoScore(program);                  // 6
  // The ship is tested before the invader pass, so a shot that hits the ship is already inactive
  // and cannot also kill an invader in the same frame.
  MysteryShipStep(program);                                              // 7
  if (game.deathTimer == 0.0f) FormationStep(program);                   // 8
  InvaderPass(program);                                                  // 9
  UsePlayColour(program.canvas, program.settings.colourMode, kWhite);             // 10
  if (game.baseHitState == 0) InvaderShotPass(program);                  // 11
  BunkerPass(program);                                                   // 12
  // The march tick comes after the invader pass, so an edge reached in this pass sets formationDy
  // and turns the direction for the next frame's movement.
  if (game.deathTimer == 0.0f && !program.invaders.Empty()) MarchTick(program);  // 13
  if (game.deathTimer > 0.0f) DeathFade(program);                        // 14
  DrawPlayer(program);                                                   // 15
  UsePlayColour(program.canvas, program.settings.colourMode, kWhite);             // 16
  PresentFrame(program);                                                 // 17
  // Landing, the base-hit state and the phase-end checks come after the present, so their effects
  // first show in the next frame.
  LandingStep(program);                                                  // 18
  StepBaseHitState(program);                                             // 19
  if (DeathStep(program)) return true;                                   // 20
  return WaveClearStep(program);                                         // 21
}

void RunPhase(Program& program) {
  StartPhase(program);
  while (!PlayFrame(program)) {
  }
}

void GameOver(Program& program) {
  program.current = ScreenId::GameOver;
  SilenceMysteryShip(program);
  TypeText(program, "GAME OVER ", 110, 115);
}

void RunGame(Program& program) {
  program.current = ScreenId::Game;
  StartGame(program);
  // At least one phase always runs. Lives are checked only when a phase ends.
  do {
    RunPhase(program);
  } while (program.game.lives > 0);
  GameOver(program);
}

}  // namespace zo
