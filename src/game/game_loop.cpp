// First version: types the game-over text at once.
#include "game/game_loop.h"

#include "display/text_helpers.h"
#include "shell/program.h"

namespace zo {

void RunGame(Program& program) {
  program.current = ScreenId::GameOver;
  TypeText(program, "GAME OVER ", 110, 115);
}

}  // namespace zo
