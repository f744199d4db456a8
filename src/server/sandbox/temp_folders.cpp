/*
 * Makes, checks and later clears the replays' temporary folders under a root. MakeTempFolder puts
 * this process's pid into each folder's name. ClearDeadTempFolders reads that pid back from every
 * matching name. It removes the folder only when the name parses, the entry is a real directory
 * owned by this effective user, and Dead judges its maker gone.
 */
#include "server/sandbox/temp_folders.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace zo::scores {

namespace {

constexpr std::string_view kPrefix = "zenthopulas-replay-";

std::string ProgramOf(pid_t pid) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? std::string() : exe.string();
}

// Whether the process that made a folder is surely gone.
bool Dead(pid_t pid) {
  if (pid == getpid()) return true;  // made by an earlier process of the same number
  // Only ESRCH proves the pid is free. EPERM means some process holds the number under another
  // user, so the check goes on to compare programs.
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string program = ProgramOf(pid);
  // Another user's process cannot be read: taken as a live server.
  return !program.empty() && program != ProgramOf(getpid());
}

}  // namespace

std::string MakeTempFolder(const std::string& root) {
  // mkdtemp fills in the six X's. For example, pid 4242 under /tmp gives
  // /tmp/zenthopulas-replay-4242- followed by six random characters.
  std::string dir = root + "/" + std::string(kPrefix) + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(dir.data())) {
    throw std::runtime_error("cannot make a temporary folder in " + root + ": " + std::strerror(errno));
  }
  return dir;
}

bool CheckTempRoot(const std::string& root, std::string& error) {
  try {
    const std::string dir = MakeTempFolder(root);
    // Only being able to create a folder matters, so the probe folder is removed at once.
    rmdir(dir.c_str());
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

int ClearDeadTempFolders(const std::string& root) {
  int cleared = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    pid_t pid = 0;
    const auto read = std::from_chars(first, last, pid);
    struct stat st;
    // The name needs a positive number and a '-' right after the prefix. So
    // "zenthopulas-replay-4242-ab12Cd" gives pid 4242, while a bare "zenthopulas-replay-4242" or a
    // non-numeric middle is skipped.
    if (read.ec != std::errc() || read.ptr == last || *read.ptr != '-' || pid <= 0) continue;
    // lstat keeps symbolic links away from remove_all, and the owner check leaves other users'
    // folders alone.
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    if (!Dead(pid)) continue;
    std::filesystem::remove_all(entry.path(), ec);
    if (!ec) ++cleared;
  }
  return cleared;
}

}  // namespace zo::scores
