#pragma once
// The title screen with its score table and three-line menu.

namespace zo {

struct Program;

enum class TitleChoice { StartGame, Options };

// Resets the pulse, highlights "START GAME" (the best-score check comes first
// and the pending keys are discarded): run at start-up and after every game.
void EnterTitle(Program& program);
// Title frames until "START GAME" or "OPTIONS" is selected. "QUIT" and
// Escape end the program.
TitleChoice RunTitleScreen(Program& program);

}  // namespace zo
