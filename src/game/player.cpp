/*
 * Moves the player's base, launches and moves its single shot, tests that shot against an invader,
 * and draws the base, the ground line, the shot and the spare-life icons. The shot's state lives
 * in GameState as playerShotX, playerShotY and playerShotActive, which the invader, bunker and
 * mystery-ship code also read and clear. Launching a shot also counts toward the mystery ship's
 * trigger.
 */
#include "game/player.h"

#include "assets/assets.h"
#include "display/render.h"
#include "game/play_colours.h"
#include "game/scoring.h"
#include "platform/platform.h"
#include "program/input.h"
#include "program/program.h"
#include "base/text.h"

namespace zo {

namespace {

constexpr float kBaseLeftStop = 10.0f;
constexpr float kBaseRightStop = 297.0f;
constexpr std::int32_t kShotStartY = 215;

void LaunchShot(Program& program) {
  GameState& game = program.game;
  game.shotsFired += 1;
  // With the trigger at 22, the 20th shot already clears the bonus eligibility, since 20 + 2 >=
  // 22.
  if (game.shotsFired + 2 >= game.ufoTriggerShots) game.ufoBonusEligible = false;
  program.sound.Play(program.assets.sounds[kSndShoot]);
  // The shot starts 5 pixels right of the base and is truncated; for example, a base at 40.5 fires
  // from x 45.
  game.playerShotX = TruncateToInt(game.baseX + 5.0f);
  game.playerShotY = kShotStartY;
  game.playerShotActive = true;
}

}  // namespace

void PlayerInput(Program& program) {
  GameState& game = program.game;
  // The stops are tested before the move. With baseSpeed 1 and a start at 40, the base halts
  // exactly at 10 on the left and at 297 on the right.
  if ((KeyDown(program, kKeyLeft) || JoystickX(program) < 0.0f) && game.baseX > kBaseLeftStop) {
    game.baseX -= game.baseSpeed;
  }
  if ((KeyDown(program, kKeyRight) || JoystickX(program) > 0.0f) && game.baseX < kBaseRightStop) {
    game.baseX += game.baseSpeed;
  }
  // A press while the shot is in flight is used up and does nothing.
  if (Fire(program) && !game.playerShotActive) LaunchShot(program);
  // Escape hands the game over to StartGameEnd while the base is alive.
  if (KeyPressCount(program, kKeyEscape) > 0) StartGameEnd(program);
}

void MovePlayerShot(Program& program) {
  GameState& game = program.game;
  game.playerShotY -= game.playerShotSpeed;
  // At speed 3 from y 215, the shot ends on the frame it reaches y 2 - 3 = -1.
  if (game.playerShotY <= 0) game.playerShotActive = false;
}

bool PlayerShotHits(const Program& program, const Invader& invader, const Image& image) {
  const GameState& game = program.game;
  return Collide(image, invader.frame, TruncateToInt(invader.intInvaderX), TruncateToInt(invader.intInvaderY),
                 program.assets.images[kImgShot], 0, game.playerShotX, game.playerShotY);
}

void DrawPlayer(Program& program) {
  GameState& game = program.game;
  Canvas& canvas = program.canvas;
  const Image& base = BaseImage(program.assets, program.settings.style);
  UsePlayColour(program.canvas, program.settings.colourMode, kCyan);
  DrawImage(canvas, base, 0, game.baseX, game.baseY);
  SetAlpha(canvas, program.settings.drawAlpha);
  DrawLine(canvas, 10.0f, 226.0f, 310.0f, 226.0f);
  if (game.playerShotActive) {
    DrawImage(canvas, program.assets.images[kImgShot], 0, static_cast<float>(game.playerShotX),
              static_cast<float>(game.playerShotY));
  }
  // Icons past the right edge of the screen would show nothing.
  for (std::int32_t i = 1; i < game.lives && 20 * i - 15 < 320; ++i) {
    DrawImage(canvas, base, 0, static_cast<float>(20 * i - 15), 230.0f);
  }
}

}  // namespace zo
