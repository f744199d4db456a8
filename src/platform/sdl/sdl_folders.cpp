#include "platform/sdl/sdl_folders.h"

#include "platform/data_files.h"

#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace zo {
namespace {

// Takes over a string SDL allocated; drops a trailing slash.
std::string TakeFolder(char* path) {
  if (path == nullptr) return {};
  std::string folder = path;
  SDL_free(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool HoldsGameFiles(const std::string& folder) {
  return ::access((folder + "/" + kSettingsFileName).c_str(), F_OK) == 0 || ::access((folder + "/" + kHiScoreFileName).c_str(), F_OK) == 0;
}

}  // namespace

bool IsInstalledProgramFolder(const std::string& programFolder) {
  const std::size_t slash = programFolder.find_last_of('/');
  const std::string name = slash == std::string::npos ? programFolder : programFolder.substr(slash + 1);
  return name == "bin" || name == "games";
}

std::string UserDataFolder(const std::string& userFolder) {
  const std::string older = userFolder + "/zenthopulas";
  if (!HoldsGameFiles(userFolder) && HoldsGameFiles(older)) return older;
  return userFolder;
}

bool CanCreateFilesIn(const std::string& folder) {
  if (folder.empty()) return false;
  std::string name = folder + "/.zenthopulas-write-test-XXXXXX";
  std::vector<char> writable(name.begin(), name.end());
  writable.push_back('\0');
  const int fd = mkstemp(writable.data());
  if (fd < 0) return false;
  close(fd);
  unlink(writable.data());
  return true;
}

std::string FindSdlDataFolder() {
  const std::string program = TakeFolder(SDL_GetBasePath());
  if (!IsInstalledProgramFolder(program) && CanCreateFilesIn(program)) return program;
  // SDL makes the folder when it is missing: $XDG_DATA_HOME/zenthopulas.
  const std::string user = TakeFolder(SDL_GetPrefPath(nullptr, "zenthopulas"));
  return user.empty() ? std::string(".") : UserDataFolder(user);
}

}  // namespace zo
