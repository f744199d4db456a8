/*
 * Starts the program, then cycles through the title, game and options screens without end; the
 * only way out is an exception, and a caught ProgramEnd gives the exit status.
 */
#include "shell/run_program.h"

#include "frontend/options_screen.h"
#include "frontend/title_screen.h"
#include "game/game_loop.h"
#include "program/input.h"

namespace zo {

namespace {

[[noreturn]] void ScreenLoop(Program& program) {
  EnterTitle(program);
  for (;;) {
    if (RunTitleScreen(program) == TitleChoice::StartGame) {
      RunGame(program);
      // Back from a game the title is entered afresh, while after the options only the current
      // screen is set back.
      EnterTitle(program);
    } else {
      RunOptionsScreen(program);
      program.current = ScreenId::Title;
      // The title's Escape test runs once before its frames go on.
      if (KeyPressCount(program, kKeyEscape) > 0) EndAtOnce();
    }
  }
}

}  // namespace

int RunProgram(Program& program) {
  try {
    StartUp(program);
    ScreenLoop(program);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}

}  // namespace zo
