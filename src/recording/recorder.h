#pragma once
// Writes a recording (platform/recording.h) while the game runs: every
// message intake and joystick read is counted from the last present, and
// what it brought in is written with that stamp. The lines of a frame are
// written at its present, the header once start-up has read the files. A
// recording that cannot be written is reported once on standard error and
// dropped; the game goes on.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zo {

class Recorder {
 public:
  // Records in memory and, with a path, into that file.
  explicit Recorder(std::string path = {});
  // Hands each frame's lines to `sink` as an input script: "P event" lines
  // without the stamp's count, with no header, joystick attachment or end
  // line (the page's log of the input it took).
  explicit Recorder(std::function<void(const std::string&)> sink);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // zo.cfg and zo.dat as start-up found them; written before any event.
  void Header(const std::optional<std::string>& settings, const std::optional<std::string>& hiScore);
  // A present was made: the frame's lines are written, counting starts again.
  void Presented();
  // One message intake that brought in events[from ..].
  void Intake(const std::vector<InputEvent>& events, std::size_t from);
  // One joystick read and its answer.
  void Read(bool answered, const JoystickReading& reading);
  // The end line; the file is complete.
  void Finish();
  // What is recorded so far, as a whole recording ending after `present`.
  std::string TextEndingAt(long long present) const;
  // The file could not be written (reported once on standard error).
  bool Failed() const { return failed_; }

 private:
  void Line(long long query, const char* verb, const std::string& argument = {});
  void Write();
  void Fail();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::function<void(const std::string&)> sink_;
  bool failed_ = false;
  bool headerDone_ = false;
  std::string lines_;  // not yet written
  std::string text_;   // everything written so far
  long long present_ = 0;
  long long intakes_ = 0;
  long long reads_ = 0;
  bool answered_ = false;
  JoystickReading last_;
};

}  // namespace zo
