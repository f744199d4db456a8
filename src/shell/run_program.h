#pragma once
// The screen loop: the title, the options and the game in turn, over one
// program. The one place that knows both the game and the front end.
#include "program/program.h"

namespace zo {

// Start-up, then the screen loop; returns the exit status.
int RunProgram(Program& program);

}  // namespace zo
