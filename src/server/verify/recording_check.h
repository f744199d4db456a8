#pragma once
// What the server reads of a recording before it replays it: the header's
// format, program version, display variant and settings, and the end line. The replay
// itself (by the runner) reads everything else.
#include <string>
#include <string_view>

namespace zo::scores {

inline constexpr int kRecordingFormat = 1;

struct RecordingFacts {
  std::string problem;        // empty: the header and end line are sound; else a reason for the player
  std::string version;        // the recording program's version
  int fixedScaleDisplay = -1; // 0 or 1
  long long lastPresent = 0;  // the end line's present
};

// Checks the header and the end line. `problem` starts with "damaged
// recording", "unknown version", "settings out of range" or "cut short".
RecordingFacts ReadRecordingFacts(std::string_view bytes);

// Each value of a recorded zo.cfg, read as the game reads it, must be one the
// options screen can give (an edited file could invent boards of its own).
// Empty when they all are; else "settings out of range: ...".
std::string SettingsProblem(std::string_view zoCfg);

// The recording with blank lines, comments and spacing left out: two
// recordings with the same header and input have the same canonical text.
std::string CanonicalRecording(std::string_view bytes);

// The canonical text up to and including the events of present `present`:
// the input a game that ended there was played with.
std::string CanonicalPrefix(std::string_view bytes, long long present);

}  // namespace zo::scores
