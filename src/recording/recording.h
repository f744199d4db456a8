#pragma once
// Recordings: an input script with a header and finer stamps, written by
// `zenthopulas --record` and replayed by both programs and the web page.
//
//   zenthopulas-recording 1        format version (first line)
//   version 1.0.0                  the program that recorded
//   fixedScaleDisplay 1            its display variant
//   zo.cfg bytes 16\r\n1.00000000\r\n1\r\n1\r\n1\r\n4\r\n
//   zo.dat missing
//   0:1 joy-attached               events, "P:N event" (input_script.h)
//   12:2 down space
//   1502 end                       the last present
//
// File bytes are written with printable ASCII as is and \\, \r, \n and \xHH
// for the rest (a space is \x20), so a header line is three fields.
#include <optional>
#include <string>
#include <string_view>

#include "recording/input_script.h"

namespace zo {

inline constexpr int kRecordingFormat = 1;

struct Recording {
  bool isScript = false;                // a plain input script, without a header
  std::string version;                  // of the recording program
  std::optional<std::string> settings;  // zo.cfg as start-up read it; empty: missing
  std::optional<std::string> hiScore;   // zo.dat likewise
  InputScript script;
  long long lastPresent = 0;            // the end line's present (a script: its last line's)
  // No end line: the program that recorded was killed. Its lines of a frame
  // are written at the next present, so the last line's present and the one
  // after it were shown: the replay goes up to that one (lastPresent).
  bool cutShort = false;
};

// A recording, or any input script. Empty optional on bad text; error then
// says "line N: what is wrong" (or "line N: ...: the line"). A recording
// without its end line is read as cut short.
std::optional<Recording> ParseRecording(std::string_view text, std::string& error);

// File bytes as a header field, and back (false on a bad escape).
std::string EncodeRecordedBytes(std::string_view bytes);
bool DecodeRecordedBytes(std::string_view field, std::string& out);

// The header lines, each ended by a line feed.
std::string RecordingHeader(const std::optional<std::string>& settings, const std::optional<std::string>& hiScore);

}  // namespace zo
