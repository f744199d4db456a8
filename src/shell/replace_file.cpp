#include "shell/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace zo {

namespace {

// The file a path finally names, following symbolic links (relative ones from
// the link's own folder), so that the new version replaces the link's target
// and the link stays. A missing target is the file to create; a loop or a
// link that cannot be read leaves the path as it is, and the save then fails
// or replaces that path as usual.
std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit on links in a row
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) return current.string();
    const fs::path target = fs::read_symlink(current, error);
    if (error) return path;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return path;
}

// An existing file must accept writing; a missing one is fine.
bool ExistingFileWritable(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return errno == ENOENT;
  ::close(descriptor);
  return true;
}

// The mode a new file would get: the old file's, or 0666 less the umask.
mode_t ModeFor(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// One fixed temporary name per file: a save cut short by a kill leaves at
// most one stale temporary, which the next save simply overwrites.
bool OpenTemporary(const std::string& path, PendingFile& pending) {
  const std::string name = path + ".tmp";
  const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  ::fchmod(descriptor, ModeFor(path));
  pending.stream = ::fdopen(descriptor, "wb");
  if (!pending.stream) {
    ::close(descriptor);
    ::unlink(name.c_str());
    return false;
  }
  pending.temporaryPath = name;
  return true;
}

}  // namespace

bool BeginReplace(const std::string& path, PendingFile& pending) {
  pending = PendingFile{};
  pending.path = FollowLinks(path);
  if (!ExistingFileWritable(pending.path)) return false;
  if (OpenTemporary(pending.path, pending)) return true;
  pending.stream = std::fopen(pending.path.c_str(), "wb");
  return pending.stream != nullptr;
}

bool FinishReplace(PendingFile& pending) {
  if (!pending.stream) return false;
  bool written = std::fflush(pending.stream) == 0 && std::ferror(pending.stream) == 0;
  written = written && ::fsync(::fileno(pending.stream)) == 0;
  written = std::fclose(pending.stream) == 0 && written;
  pending.stream = nullptr;
  const std::string temporary = std::exchange(pending.temporaryPath, {});
  if (temporary.empty()) return written;
  if (written && ::rename(temporary.c_str(), pending.path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

void AbandonReplace(PendingFile& pending) {
  if (pending.stream) std::fclose(pending.stream);
  pending.stream = nullptr;
  const std::string temporary = std::exchange(pending.temporaryPath, {});
  if (!temporary.empty()) ::unlink(temporary.c_str());
}

SaveResult SaveFile(const std::string& path, const std::string& bytes) {
  PendingFile pending;
  if (!BeginReplace(path, pending)) return SaveResult::CannotOpen;
  if (std::fwrite(bytes.data(), 1, bytes.size(), pending.stream) != bytes.size()) {
    AbandonReplace(pending);
    return SaveResult::WriteFailed;
  }
  return FinishReplace(pending) ? SaveResult::Saved : SaveResult::WriteFailed;
}

}  // namespace zo
