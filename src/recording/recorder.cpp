/*
 * Builds a recording as text while the game runs, in one of two modes: a file mode that stamps
 * lines "present:count", puts the header first and adds an end line, and a sink mode that hands
 * each frame's lines to a callback as a plain script. Intake and Read append stamped lines to
 * lines_; Presented flushes them through Write and restarts the counts. Write appends to text_ as
 * well as the file, so TextEndingAt can rebuild the whole recording at any moment, even after the
 * file has failed.
 */
#include "recording/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recording/input_script.h"
#include "recording/recording.h"
#include "base/text.h"

namespace zo {

namespace {

// The shortest text that reads back as the same axis value.
std::string AxisText(float value) {
  // WriteShortestReal returns how many characters it wrote, which becomes the string's length.
  char text[kRealChars];
  return std::string(text, WriteShortestReal(text, value));
}

}  // namespace

Recorder::Recorder(std::string path) : path_(std::move(path)) {
  // An empty path records in memory only: file_ stays null, so Write skips the file and Failed
  // stays false.
  if (path_.empty()) return;
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) Fail();
}

Recorder::Recorder(std::function<void(const std::string&)> sink) : sink_(std::move(sink)), headerDone_(true) {}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

void Recorder::Fail() {
  // The message goes out on the first failure only; later calls just make sure the file is closed.
  if (!failed_) {
    std::fprintf(stderr, "zenthopulas: cannot write the recording %s: %s; the game goes on without it\n",
                 path_.c_str(), std::strerror(errno));
  }
  failed_ = true;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Recorder::Header(const std::optional<std::string>& settings, const std::optional<std::string>& hiScore) {
  // Sink mode never takes a header, and a second call changes nothing.
  if (headerDone_ || sink_) return;
  headerDone_ = true;
  // Lines taken before start-up read the files were held back by Write, so inserting at 0 puts the
  // header ahead of them.
  lines_.insert(0, RecordingHeader(settings, hiScore));
}

void Recorder::Write() {
  // Until the header is in, nothing is flushed, so early events wait in lines_ in their order.
  if (!headerDone_ || lines_.empty()) return;
  if (sink_) {
    sink_(lines_);
    lines_.clear();
    return;
  }
  text_ += lines_;
  // Cleared so that Fail's strerror reports this write's error, not an older one.
  errno = 0;
  if (file_ && (std::fwrite(lines_.data(), 1, lines_.size(), file_) != lines_.size() || std::fflush(file_) != 0)) {
    Fail();
  }
  lines_.clear();
}

void Recorder::Presented() {
  Write();
  ++present_;
  intakes_ = 0;
  reads_ = 0;
}

void Recorder::Line(long long query, const char* verb, const std::string& argument) {
  const std::string_view name(verb);
  // A plain script has no attachment lines: any joystick line attaches one.
  if (sink_ && (name == "joy-attached" || name == "joy-detached")) return;
  // For example present 12, query 2, verb "down" and argument "space" give "12:2 down space", or
  // "12 down space" in sink mode.
  lines_ += std::to_string(present_);
  if (!sink_) {
    lines_ += ':';
    lines_ += std::to_string(query);
  }
  lines_ += ' ';
  lines_ += name;
  if (!argument.empty()) {
    lines_ += ' ';
    lines_ += argument;
  }
  lines_ += '\n';
}

void Recorder::Intake(const std::vector<InputEvent>& events, std::size_t from) {
  // Counts from 1 after each present, so the first intake of a frame stamps its events 1.
  ++intakes_;
  for (std::size_t i = from; i < events.size(); ++i) {
    const InputEvent& e = events[i];
    switch (e.type) {
      case EventType::KeyDown:
      case EventType::KeyUp:
        // Only the eight keys the game reads; auto-repeats change nothing.
        if (const char* name = ScriptKeyName(e.key); name && !e.repeat) {
          Line(intakes_, e.type == EventType::KeyDown ? "down" : "up", name);
        }
        break;
      case EventType::FocusLost: Line(intakes_, "focus-lost"); break;
      case EventType::FocusGained: Line(intakes_, "focus-gained"); break;
      case EventType::CloseRequest: Line(intakes_, "close"); break;
    }
  }
}

void Recorder::Read(bool answered, const JoystickReading& reading) {
  ++reads_;
  // answered_ starts false, so the first answered read writes joy-attached; after that only a
  // change writes a line.
  if (answered != answered_) Line(reads_, answered ? "joy-attached" : "joy-detached");
  answered_ = answered;
  // An unanswered read leaves last_ alone, so after reattaching, values are compared with the last
  // answered reading.
  if (!answered) return;
  if (reading.x != last_.x) Line(reads_, "joy-x", AxisText(reading.x));
  if (reading.y != last_.y) Line(reads_, "joy-y", AxisText(reading.y));
  for (int b = 0; b <= 16; ++b) {
    const std::uint32_t bit = 1u << b;
    // For example buttons going from 0b101 to 0b001 write "joy-up 2".
    if ((reading.buttons & bit) != (last_.buttons & bit)) {
      Line(reads_, (reading.buttons & bit) ? "joy-down" : "joy-up", std::to_string(b));
    }
  }
  last_ = reading;
}

std::string Recorder::TextEndingAt(long long present) const {
  return text_ + lines_ + std::to_string(present) + " end\n";
}

void Recorder::Finish() {
  if (sink_) {
    Write();
    return;
  }
  // Without a header yet, both files are recorded as missing so the file still starts with a
  // header.
  if (!headerDone_) Header(std::nullopt, std::nullopt);
  lines_ += std::to_string(present_) + " end\n";
  Write();
  if (file_) {
    // A failing close is reported like a failing write.
    if (std::fclose(file_) != 0) Fail();
    file_ = nullptr;
  }
}

}  // namespace zo
