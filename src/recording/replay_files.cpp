#include "recording/replay_files.h"

#include "platform/data_files.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zo {

std::optional<Recording> LoadRecording(const std::string& path, std::string& error, const char* program) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the recording " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string problem;
  auto recording = ParseRecording(text.str(), problem);
  if (!recording) error = path + " " + problem;
  if (recording && recording->cutShort) {
    std::fprintf(stderr, "%s: warning: %s has no end line (cut short); it is replayed up to present %lld\n", program,
                 path.c_str(), recording->lastPresent);
  }
  return recording;
}

std::string MakeTemporaryFolder() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "zenthopulas-replay-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool MakeReplayFolder(const Recording& recording, TemporaryFolder& folder, std::string& error) {
  folder.path = MakeTemporaryFolder();
  if (folder.path.empty()) {
    error = "cannot make a temporary folder";
    return false;
  }
  return PutRecordedFiles(recording, folder.path, error);
}

bool PutRecordedFiles(const Recording& recording, const std::string& folder, std::string& error) {
  const std::pair<const char*, const std::optional<std::string>*> files[] = {
      {kSettingsFileName, &recording.settings}, {kHiScoreFileName, &recording.hiScore}};
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (!*bytes) {
      std::filesystem::remove(path, ec);
      if (ec) {
        error = "cannot remove " + path.string();
        return false;
      }
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((*bytes)->data(), static_cast<std::streamsize>((*bytes)->size()));
    out.close();
    if (!out) {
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
