/*
 * Finds and creates the folder the server keeps its data in, taken in order from STATE_DIRECTORY,
 * then XDG_DATA_HOME, then HOME. Each variable counts only when it is an absolute path. Every
 * missing folder along the chosen path is made with mode 0700.
 */
#include "server/store/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zo::scores {

namespace {

bool MakeFolders(const std::string& path, std::string& error) {
  // The search starts at 1 to skip the root slash, so "/a/b" makes "/a", then "/a/b", and ends
  // after the last part.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    // Folders that already exist are kept as they are, mode included.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::optional<std::string> DataFolder(std::string& error) {
  std::string folder;
  const char* state = std::getenv("STATE_DIRECTORY");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (state && state[0] == '/') {
    // Only the first of several colon-separated paths is used.
    folder = std::string(state).substr(0, std::string(state).find(':'));
  } else if (xdg && xdg[0] == '/') {
    folder = std::string(xdg) + "/zenthopulas-scores";
  } else if (home && home[0] == '/' && std::strcmp(home, "/") != 0 && std::strcmp(home, "/nonexistent") != 0) {
    folder = std::string(home) + "/.local/share/zenthopulas-scores";
  } else {
    error = "no data folder: neither XDG_DATA_HOME nor HOME names a usable folder; give --db sqlite:PATH";
    return std::nullopt;
  }
  if (!MakeFolders(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace zo::scores
