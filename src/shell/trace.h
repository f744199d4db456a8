#pragma once
// The runner's trace: one JSON object per present, the state as it stands
// when the frame is shown.
#include <cstdio>
#include <string>
#include <vector>

#include "program/sound_channels.h"

namespace zo {

struct Program;
enum class ScreenId;

// The trace's name of a screen: "title", "options", "game" or "gameover".
const char* ScreenName(ScreenId id);

// Replaces text with the line (without the line end) for the present just
// made; one buffer serves every present.
void WriteTraceLine(std::string& text, const Program& program, long long present, std::uint64_t ms,
                    const std::vector<SoundStart>& sounds, const std::vector<int>& stops);
// The last line of a program that ended by itself with `status`.
std::string TraceExitLine(int status);

// The trace's file: "-" is standard output. Lines are written as they come.
class TraceFile {
 public:
  TraceFile() = default;
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // False when the file cannot be created.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Hands every line to the system as soon as it is complete, for readers
  // that follow the file while the program runs (the real-window tests).
  void FlushEachLine() { flushEachLine_ = true; }
  void Line(const std::string& line);
  // The last line of a program that ended by itself.
  void Exit(int status);
  // Ends the file; false when any of it could not be written (a full disk).
  bool Finish();

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool flushEachLine_ = false;
  bool failed_ = false;
};

}  // namespace zo
