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

std::string PathOf(const RunFiles& files, const char* name) { return files.folder + "/" + name; }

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

std::string SettingsText(const Screen& screen, const Settings& settings) {
  return Line(IntegerText(screen.SDepth)) + Line(RealText(screen.Scale)) + Line(IntegerText(settings.style)) +
         Line(IntegerText(settings.backdrop)) + Line(IntegerText(settings.colourMode)) +
         Line(IntegerText(settings.bunkerCount));
}

}  // namespace

void ReadOrCreateSettingsFile(Program& program) {
  const std::string path = PathOf(program.files, kSettingsName);
  std::string bytes;
  if (!ReadExisting(path, bytes)) {
    // The current depth and scale, then the start values of the other four.
    const std::string text = Line(IntegerText(program.screen.SDepth)) +
                             Line(RealText(program.screen.Scale)) + Line("1") + Line("1") + Line("1") +
                             Line("4");
    Save(program, path, text, kSettingsError);
    return;
  }
  program.files.startSettings = bytes;
  const SettingsValues values = ReadSettingsText(bytes);
  program.screen.SDepth = values.SDepth;
  program.screen.Scale = values.Scale;
  program.settings.style = values.style;
  program.settings.backdrop = values.backdrop;
  program.settings.colourMode = values.colourMode;
  program.settings.bunkerCount = values.bunkerCount;
}

void ReadOrCreateHiScoreFile(Program& program) {
  const std::string path = PathOf(program.files, kHiScoreName);
  std::string bytes;
  if (!ReadExisting(path, bytes)) {
    Save(program, path, Line("1000"), kHiScoreError);
    return;
  }
  program.files.startHiScore = bytes;
  program.scores.hiScore = ReadHiScoreText(bytes);
}

void WriteSettingsFile(Program& program) {
  Save(program, PathOf(program.files, kSettingsName), SettingsText(program.screen, program.settings), kSettingsError);
}

void WriteHiScoreFile(Program& program) {
  // Another run of the game may have saved a better score since start-up:
  // that one stays. (Asked while the folder is this writer's alone.)
  const std::int32_t hiScore = program.scores.hiScore;
  const auto betterOnDisk = [hiScore](const std::string& path) {
    const FileBytes now = ReadSmallFile(path, kGameFileLimit);
    return now.problem == ReadProblem::None && ReadHiScoreText(now.bytes) >= hiScore;
  };
  Save(program, PathOf(program.files, kHiScoreName), Line(IntegerText(hiScore)), kHiScoreError, betterOnDisk);
}

}  // namespace zo
