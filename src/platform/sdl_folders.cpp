/*
 * Chooses a folder for the game's files: the program's own folder if a test file can be made
 * there, otherwise SDL's per-user folder, and the current folder as a last resort.
 */
#include "platform/sdl_folders.h"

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

}  // namespace

bool CanCreateFilesIn(const std::string& folder) {
  if (folder.empty()) return false;
  std::string name = folder + "/.zenthopulas-write-test-XXXXXX";
  std::vector<char> writable(name.begin(), name.end());
  writable.push_back('\0');
  // mkstemp replaces the XXXXXX in place, which is why the name is copied into a writable buffer;
  // the test file is removed again.
  const int fd = mkstemp(writable.data());
  if (fd < 0) return false;
  close(fd);
  unlink(writable.data());
  return true;
}

std::string FindSdlDataFolder() {
  std::string folder = TakeFolder(SDL_GetBasePath());
  if (CanCreateFilesIn(folder)) return folder;
  folder = TakeFolder(SDL_GetPrefPath("zenthopulas", "zenthopulas"));
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace zo
