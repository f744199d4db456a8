#pragma once
// One game, from "START GAME" to the end of the game-over text: the game
// start, the play phases with their frame of 21 steps, and the game over.

namespace zo {

struct Program;

void RunGame(Program& program);

// The reset points and the parts of a game, for the game loop and the tests.
void StartGame(Program& program);
// The reset of a play phase, with a new wave when the formation is gone.
void StartPhase(Program& program);
// One frame of play, presented; true when it ends the phase.
bool PlayFrame(Program& program);
// A phase start followed by frames until the phase ends.
void RunPhase(Program& program);
// The mystery ship silenced and "GAME OVER " typed.
void GameOver(Program& program);

}  // namespace zo
