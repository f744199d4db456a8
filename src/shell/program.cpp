/*
 * Runs the program. StartUp loads the embedded files, assets, settings and best score and sets the
 * canvas drawing state, then ScreenLoop alternates the title screen with a game or the options
 * screen and never returns. Every end, from EndAtOnce or EndWithFileError, is a ProgramEnd thrown
 * up through the screen loops and caught in RunProgram, whose status becomes the return value.
 */
#include "shell/program.h"

#include <cstdio>

#include "display/render.h"
#include "frontend/options_screen.h"
#include "frontend/title_screen.h"
#include "game/game_loop.h"
#include "platform/platform.h"
#include "shell/settings_files.h"

namespace zo {

namespace {

void StartUp(Program& program) {
  Platform& platform = program.platform;
  program.folder = platform.DataFolder();
  RegisterEmbeddedFiles(program.registry);
  platform.EnumerateJoysticks();
  program.game.deathTimer = 0.0f;
  program.game.stepDownDistance = 4.5f;
  program.game.edgeReached = false;
  program.invaders.Clear();
  program.shields.Clear();
  program.invaderShots.Clear();
  LoadAssets(program.assets, program.registry, platform);
  program.style = 1;
  program.drawAlpha = 0.8f;
  program.backdrop = 1;
  program.colourMode = 1;
  program.lastJoyY = 0;
  program.score = 0;
  program.screen = Screen{};
  program.screen.Scale = fixedScaleDisplay == 1 ? 1.0f : 2.0f;
  program.screen.SDepth = 16;
  program.bunkerCount = 4;
  ReadOrCreateSettingsFile(program);
  program.screen.Initialise(program);
  program.hiScore = 1000;
  ReadOrCreateHiScoreFile(program);
  SetLineWidth(program.canvas, 2.0f);
  SetBlendMode(program.canvas, BlendMode::Alpha);
  SetAlpha(program.canvas, program.drawAlpha);
  platform.HideMousePointer();
}

[[noreturn]] void ScreenLoop(Program& program) {
  EnterTitle(program);
  for (;;) {
    if (RunTitleScreen(program) == TitleChoice::StartGame) {
      RunGame(program);
      EnterTitle(program);
    } else {
      RunOptionsScreen(program);
      // The loop's next pass goes straight to RunTitleScreen without calling EnterTitle, so the
      // current screen is set back to the title here.
      program.current = ScreenId::Title;
      // The title's Escape test runs once before its frames go on.
      if (KeyPressCount(program, kKeyEscape) > 0) EndAtOnce();
    }
  }
}

}  // namespace

void EndAtOnce() { throw ProgramEnd{0}; }

void EndWithFileError(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
  // Status 255 sets a file error apart from a normal end, 0; stderr is flushed before the throw
  // unwinds the program.
  throw ProgramEnd{255};
}

int RunProgram(Program& program) {
  try {
    StartUp(program);
    ScreenLoop(program);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}

}  // namespace zo
