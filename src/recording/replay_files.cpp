/*
 * Prepares a replay from disk. ReadInputFile and LoadRecording read a bounded recording file and
 * parse it, turning every failure into one message that names the path. MakeReplayFolder makes a
 * fresh temporary folder and PutRecordedFiles writes or removes zo.cfg and zo.dat in it to match
 * the header, so the replayed run starts from the files the recording saw. TemporaryFolder deletes
 * that folder with its contents when it goes, so it must outlive the run that uses the folder.
 */
#include "recording/replay_files.h"

#include "platform/data_files.h"

#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "shell/file_read.h"
#include "shell/replace_file.h"

namespace zo {

bool ReadInputFile(const std::string& path, const char* what, std::string& bytes, std::string& error) {
  FileBytes read = ReadSmallFile(path, kRecordingLimit);
  if (read.problem != ReadProblem::None) {
    error = std::string("cannot read the ") + what + " " + path + ": " + ReadProblemText(read, kRecordingLimit);
    return false;
  }
  bytes = std::move(read.bytes);
  return true;
}

std::optional<Recording> LoadRecording(const std::string& path, std::string& error, const char* program) {
  std::string text;
  if (!ReadInputFile(path, "recording", text, error)) return std::nullopt;
  // An empty file is refused here, before the parser sees it.
  if (text.empty()) {
    error = "the recording " + path + " is empty";
    return std::nullopt;
  }
  std::string problem;
  auto recording = ParseRecording(text, problem);
  if (!recording) error = path + " " + problem;
  // A cut-short recording is still returned; it only earns the warning.
  if (recording && recording->cutShort) {
    std::fprintf(stderr, "%s: warning: %s has no end line (cut short); it is replayed up to present %lld\n", program,
                 path.c_str(), recording->lastPresent);
  }
  return recording;
}

#ifdef _WIN32
// Windows has no mkdtemp: a new folder named from the process and a
// counter, made by the one call that fails when the name is taken.
std::string MakeTemporaryFolder(std::string& error) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
  if (ec) {
    error = "no temporary folder: " + ec.message();
    return {};
  }
  // Static, so later calls in the same process try new names; the process id keeps processes
  // apart.
  static unsigned long long made = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = std::to_string(::_getpid()) + "-" + std::to_string(++made);
    const std::filesystem::path folder = parent / ("zenthopulas-replay-" + name);
    // An existing folder gives false with no error, so the next name is tried; a real error ends
    // the loop.
    if (std::filesystem::create_directory(folder, ec)) return folder.generic_string();
    if (ec) break;
  }
  // After 100 taken names ec holds no error, so the message gives no reason.
  error = "cannot make a temporary folder in " + parent.string() + (ec ? ": " + ec.message() : std::string());
  return {};
}
#else
std::string MakeTemporaryFolder(std::string& error) {
  // The system's temporary folder: TMPDIR, or /tmp.
  const char* named = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  const std::string parent = named && *named ? named : "/tmp";
  std::string pattern = parent + "/zenthopulas-replay-XXXXXX";
  // mkdtemp fills in the XXXXXX inside pattern and creates the folder, readable by its owner only.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a temporary folder in " + parent + ": " + std::strerror(errno);
    return {};
  }
  return pattern;
}
#endif

TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing; an empty path means no folder was
  // made.
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool MakeReplayFolder(const Recording& recording, TemporaryFolder& folder, std::string& error) {
  // The path is stored before the files are written, so a failure below still gets the folder
  // removed when folder goes.
  folder.path = MakeTemporaryFolder(error);
  if (folder.path.empty()) return false;
  return PutRecordedFiles(recording, folder.path, error);
}

bool PutRecordedFiles(const Recording& recording, const std::string& folder, std::string& error) {
  const std::pair<const char*, const std::optional<std::string>*> files[] = {
      {kSettingsFileName, &recording.settings}, {kHiScoreFileName, &recording.hiScore}};
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    // An absent file is removed; removing one that is not there is not an error.
    if (!*bytes) {
      std::filesystem::remove(path, ec);
      if (ec) {
        error = "cannot remove " + path.string();
        return false;
      }
      continue;
    }
    if (SaveFile(path.string(), **bytes) != SaveResult::Saved) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace zo
