#pragma once
// What both programs need to replay a recording: the recording read from its
// file, and zo.cfg and zo.dat set up as recorded in a folder.
#include <optional>
#include <string>

#include "recording/recording.h"

namespace zo {

// The whole of a recording or input script file (`what` says which, for
// the message): a regular file of at most kRecordingLimit bytes, read
// without waiting on a FIFO. False with one line in `error` naming the file
// and what is wrong.
bool ReadInputFile(const std::string& path, const char* what, std::string& bytes, std::string& error);

// The recording in `path`; on failure, error is one line naming the file
// (and the line number and what is wrong). An empty file is refused. A
// recording cut short is read, with one warning line on standard error from
// `program`.
std::optional<Recording> LoadRecording(const std::string& path, std::string& error,
                                       const char* program = "zenthopulas");

// A new empty folder under the system's temporary folder; empty on failure,
// with error naming the folder and the reason.
std::string MakeTemporaryFolder(std::string& error);

// A folder removed with everything in it when this goes (none while empty).
struct TemporaryFolder {
  std::string path;
  TemporaryFolder() = default;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();
};

// A replay's own temporary folder holding zo.cfg and zo.dat as recorded;
// false with error on failure.
bool MakeReplayFolder(const Recording& recording, TemporaryFolder& folder, std::string& error);

// Writes zo.cfg and zo.dat into `folder` as recorded (a missing one is
// removed), each replaced whole; false with error naming the path on
// failure.
bool PutRecordedFiles(const Recording& recording, const std::string& folder, std::string& error);

// Whether `path` names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace zo
