#pragma once
// The settings file zo.cfg and the hi-score file zo.dat.

namespace zo {

struct Program;

// Start-up: read zo.cfg into SDepth, Scale, style, backdrop, colourMode and
// bunkerCount, or create it from the current values.
void ReadOrCreateSettingsFile(Program& program);
// Start-up: read zo.dat into hiScore, or create it holding "1000".
void ReadOrCreateHiScoreFile(Program& program);
// Rewrite zo.cfg with the current values (on leaving the options screen).
void WriteSettingsFile(Program& program);
// Rewrite zo.dat with hiScore (at title entry after a better score).
void WriteHiScoreFile(Program& program);

}  // namespace zo
