#pragma once
// A program started with standard input, output or error closed would hand
// the next file it opens (a trace, the window system's connection) that
// number, and every message meant for the closed stream would go into it.

namespace zo {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Called
// first thing in main, before any library can open a file. False when
// /dev/null cannot be opened: the program must then stop (it has no stream
// to say so on).
bool OpenClosedStandardStreams();

}  // namespace zo
