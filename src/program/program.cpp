#include "program/program.h"

#include <cstdio>

#include "display/render.h"
#include "frontend/options_screen.h"
#include "frontend/title_screen.h"
#include "game/game_loop.h"
#include "platform/platform.h"
#include "program/settings_files.h"

namespace zo {

namespace {

[[noreturn]] void ScreenLoop(Program& program) {
  EnterTitle(program);
  for (;;) {
    if (RunTitleScreen(program) == TitleChoice::StartGame) {
      RunGame(program);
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

void StartUp(Program& program, StartFiles files) {
  Platform& platform = program.platform;
  program.folder = platform.DataFolder();
  RegisterEmbeddedFiles(program.registry);
  platform.EnumerateJoysticks();
  LoadAssets(program.assets, program.registry, program.sound);
  if (files == StartFiles::ReadOrCreate) ReadOrCreateSettingsFile(program);
  program.screen.Initialise(program);
  if (files == StartFiles::ReadOrCreate) ReadOrCreateHiScoreFile(program);
  SetLineWidth(program.canvas, 2.0f);
  SetBlendMode(program.canvas, BlendMode::Alpha);
  SetAlpha(program.canvas, program.drawAlpha);
  platform.HideMousePointer();
}

void EndAtOnce() { throw ProgramEnd{0}; }

void EndWithFileError(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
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
