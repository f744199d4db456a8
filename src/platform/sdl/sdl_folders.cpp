#include "platform/sdl/sdl_folders.h"

#include "platform/data_files.h"

#include <SDL.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

#ifndef _WIN32
// An absolute path from the environment, or empty (unset, empty, or
// relative, which the desktop's folder rules say to ignore).
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Makes `folder` and any missing folder above it; false with errno set.
bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    struct stat info {};
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::stat(part.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}
#endif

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

#ifdef _WIN32
// On Windows the user's folder for the game is the one SDL names for it,
// %APPDATA%\zenthopulas, made by SDL when missing.
std::string UserGameFolder(std::string& problem) {
  std::string folder = TakeFolder(SDL_GetPrefPath("", "zenthopulas"));
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (folder.empty()) problem = std::string("no folder for the settings and best score: ") + SDL_GetError();
  return folder;
}

// Windows keeps a player's files in the user's folder for the game wherever
// the program is, installed or unpacked from the zip: a new version put
// beside an old one finds the same best score.
std::string FindSdlDataFolder(std::string& problem) { return UserGameFolder(problem); }
#else
std::string UserGameFolder(std::string& problem) {
  std::string base = AbsoluteFromEnvironment("XDG_DATA_HOME");
  if (base.empty()) {
    const std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) {
      problem = "no folder for the settings and best score: neither HOME nor XDG_DATA_HOME names a folder";
      return {};
    }
    base = home + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = (base == "/" ? "" : base) + "/zenthopulas";
  if (!MakeFolders(folder)) {
    problem = "no folder for the settings and best score: cannot make " + folder + ": " + std::strerror(errno);
    return {};
  }
  return folder;
}

std::string FindSdlDataFolder(std::string& problem) {
  const std::string program = TakeFolder(SDL_GetBasePath());
  if (!IsInstalledProgramFolder(program) && CanCreateFilesIn(program)) return program;
  const std::string user = UserGameFolder(problem);
  return user.empty() ? user : UserDataFolder(user);
}

#endif

}  // namespace zo
