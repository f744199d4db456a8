#pragma once
// The settings file zo.cfg (depth, scale, style, backdrop, colour mode,
// bunker count) and the best-score file zo.dat, in the program's folder: text
// lines ended by CR LF, values used as read. A file that cannot be opened for
// writing or created ends the program with its message and status 255; every
// write replaces the file whole or leaves the old one.

#include "program/settings_text.h"

namespace zo {

struct Program;

// Start-up: read zo.cfg into SDepth, Scale, style, backdrop, colourMode and
// bunkerCount, or create it from the current depth and scale and "1", "1",
// "1", "4".
void ReadOrCreateSettingsFile(Program& program);
// Start-up: read zo.dat into hiScore, or create it holding "1000".
void ReadOrCreateHiScoreFile(Program& program);
// Rewrite zo.cfg with the current values (on leaving the options screen).
void WriteSettingsFile(Program& program);
// Rewrite zo.dat with hiScore (at title entry after a better score).
void WriteHiScoreFile(Program& program);

}  // namespace zo
