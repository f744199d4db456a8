#pragma once
// The title screen: score header, the game's name, the score advance table,
// a large invader fading in and out behind it all, and the menu "START GAME",
// "OPTIONS", "QUIT".
#include "program/front_state.h"

namespace zo {

struct Program;

enum class TitleChoice { StartGame, Options };

// Stores a better score (zo.dat), restarts the pulse from invisible,
// highlights "START GAME" and discards pending keys: run at start-up and
// after every game, not after the options screen.
void EnterTitle(Program& program);
// Title frames until "START GAME" or "OPTIONS" is selected. "QUIT" and
// Escape end the program.
TitleChoice RunTitleScreen(Program& program);

// One step of the pulse: the alpha moves by the step, and the step turns at
// drawAlpha and at 0.
void StepTitlePulse(TitleState& title, float drawAlpha);
// Everything of a title frame before its present.
void DrawTitleFrame(Program& program);

}  // namespace zo
