#pragma once
// One game, from "START GAME" to the end of the game-over text.

namespace zo {

struct Program;

void RunGame(Program& program);

}  // namespace zo
