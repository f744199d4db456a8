#pragma once
// The options screen with its live demonstration.

namespace zo {

struct Program;

// Options frames until the screen is left; the settings file is then
// rewritten, pending keys discarded and "OPTIONS" highlighted.
void RunOptionsScreen(Program& program);

}  // namespace zo
