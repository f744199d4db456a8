#pragma once
// What the server reads of a recording before it replays it: the header's
// format, program version and display variant, and the end line. The replay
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
// recording", "unknown version" or "cut short".
RecordingFacts ReadRecordingFacts(std::string_view bytes);

// The recording with blank lines, comments and spacing left out: two
// recordings with the same header and input have the same canonical text.
std::string CanonicalRecording(std::string_view bytes);

// The canonical text up to and including the events of present `present`:
// the input a game that ended there was played with.
std::string CanonicalPrefix(std::string_view bytes, long long present);

}  // namespace zo::scores
