#include "program/settings_files.h"

#include "platform/data_files.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "base/file_read.h"
#include "program/program.h"
#include "base/replace_file.h"
#include "base/text.h"

namespace zo {

namespace {

constexpr const char* kSettingsName = kSettingsFileName;
constexpr const char* kHiScoreName = kHiScoreFileName;
constexpr const char* kSettingsError = "Cannot write configuration file";
constexpr const char* kHiScoreError = "Cannot write score file";

std::string PathOf(const Program& program, const char* name) { return program.folder + "/" + name; }

// The first `count` lines: each runs up to a line feed, a zero byte or the
// end; carriage returns are dropped wherever they stand; past the end every
// line is empty.
std::vector<std::string> SplitLines(std::string_view bytes, std::size_t count) {
  std::vector<std::string> lines(count);
  std::size_t at = 0;
  for (std::string& line : lines) {
    while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\0') {
      if (bytes[at] != '\r') line.push_back(bytes[at]);
      ++at;
    }
    if (at < bytes.size()) ++at;  // the line feed or zero byte that ended it
  }
  return lines;
}

// Opens an existing file for reading and writing and returns its bytes. A
// read-only file fails, as a missing one does, and so does anything that is
// not a regular file of at most a few kilobytes (a FIFO, a device, a folder,
// a file no version of the program wrote): start-up then tries to create it.
bool ReadExisting(const std::string& path, std::string& bytes) {
  FileBytes read = ReadBetweenSaves(path, kGameFileLimit, FileAccess::ReadWrite);
  if (read.problem != ReadProblem::None) return false;
  bytes = std::move(read.bytes);
  return true;
}

// Unopenable or uncreatable: the program ends; a failed write (full disk): old file kept, unreported.
void Save(Program& program, const std::string& path, const std::string& text, const char* message,
          const KeepCheck& keep = {}) {
  const SaveResult result = SaveFile(path, text, keep);
  if (result == SaveResult::CannotOpen) EndWithFileError(message);
  if (result == SaveResult::Saved) program.platform.FileSaved(path);
}

std::string Line(const std::string& text) { return text + "\r\n"; }

std::string SettingsText(const Program& program) {
  return Line(IntegerText(program.screen.SDepth)) + Line(RealText(program.screen.Scale)) +
         Line(IntegerText(program.style)) + Line(IntegerText(program.backdrop)) +
         Line(IntegerText(program.colourMode)) + Line(IntegerText(program.bunkerCount));
}

}  // namespace

SettingsValues ReadSettingsText(std::string_view bytes) {
  const std::vector<std::string> lines = SplitLines(bytes, 6);
  SettingsValues values;
  values.SDepth = TruncateToInt(ReadRealText(lines[0]));
  values.Scale = ReadRealText(lines[1]);
  values.style = ReadIntegerText(lines[2]);
  values.backdrop = ReadIntegerText(lines[3]);
  values.colourMode = ReadIntegerText(lines[4]);
  values.bunkerCount = ReadIntegerText(lines[5]);
  return values;
}

std::int32_t ReadHiScoreText(std::string_view bytes) { return ReadIntegerText(SplitLines(bytes, 1)[0]); }

void ReadOrCreateSettingsFile(Program& program) {
  const std::string path = PathOf(program, kSettingsName);
  std::string bytes;
  if (!ReadExisting(path, bytes)) {
    // The current depth and scale, then the start values of the other four.
    const std::string text = Line(IntegerText(program.screen.SDepth)) +
                             Line(RealText(program.screen.Scale)) + Line("1") + Line("1") + Line("1") +
                             Line("4");
    Save(program, path, text, kSettingsError);
    return;
  }
  program.startSettings = bytes;
  const SettingsValues values = ReadSettingsText(bytes);
  program.screen.SDepth = values.SDepth;
  program.screen.Scale = values.Scale;
  program.style = values.style;
  program.backdrop = values.backdrop;
  program.colourMode = values.colourMode;
  program.bunkerCount = values.bunkerCount;
}

void ReadOrCreateHiScoreFile(Program& program) {
  const std::string path = PathOf(program, kHiScoreName);
  std::string bytes;
  if (!ReadExisting(path, bytes)) {
    Save(program, path, Line("1000"), kHiScoreError);
    return;
  }
  program.startHiScore = bytes;
  program.hiScore = ReadHiScoreText(bytes);
}

void WriteSettingsFile(Program& program) {
  Save(program, PathOf(program, kSettingsName), SettingsText(program), kSettingsError);
}

void WriteHiScoreFile(Program& program) {
  // Another run of the game may have saved a better score since start-up:
  // that one stays. (Asked while the folder is this writer's alone.)
  const std::int32_t hiScore = program.hiScore;
  const auto betterOnDisk = [hiScore](const std::string& path) {
    const FileBytes now = ReadSmallFile(path, kGameFileLimit);
    return now.problem == ReadProblem::None && ReadHiScoreText(now.bytes) >= hiScore;
  };
  Save(program, PathOf(program, kHiScoreName), Line(IntegerText(hiScore)), kHiScoreError, betterOnDisk);
}

}  // namespace zo
