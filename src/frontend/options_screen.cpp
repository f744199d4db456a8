// First version: leaves at once, saving the settings.
#include "frontend/options_screen.h"

#include "shell/input.h"
#include "shell/program.h"
#include "shell/settings_files.h"

namespace zo {

void RunOptionsScreen(Program& program) {
  program.current = ScreenId::Options;
  WriteSettingsFile(program);
  FlushKeys(program);
  program.menuSelection = 2;
}

}  // namespace zo
