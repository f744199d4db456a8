// First version: background, score header and the menu texts.
#include "frontend/title_screen.h"

#include "display/render.h"
#include "display/text_helpers.h"
#include "shell/input.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "shell/settings_files.h"

namespace zo {

void EnterTitle(Program& program) {
  if (program.score > program.hiScore) {
    program.hiScore = program.score;
    WriteHiScoreFile(program);
  }
  program.title = TitleState{};
  program.menuSelection = 1;
  FlushKeys(program);
}

TitleChoice RunTitleScreen(Program& program) {
  program.current = ScreenId::Title;
  for (;;) {
    DrawBackground(program, true);
    DrawScoreHeader(program);
    DrawText(program.canvas, "START GAME", 120, 170);
    PresentFrame(program);
    const MenuMove move = MenuMovement(program);
    if (move.next) program.menuSelection = program.menuSelection % 3 + 1;
    if (move.previous) program.menuSelection = (program.menuSelection + 1) % 3 + 1;
    if (Select(program)) {
      program.demo = DemoState{.demoFrameTimer = program.demo.demoFrameTimer};
      if (program.menuSelection == 1) return TitleChoice::StartGame;
      if (program.menuSelection == 2) {
        program.menuSelection = 1;
        return TitleChoice::Options;
      }
      EndAtOnce();
    }
    if (KeyPressCount(program, kKeyEscape) > 0) EndAtOnce();
  }
}

}  // namespace zo
