#include "base/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporaries of one file: "<name>.new-" and six characters of mkstemp.
std::string TemporaryPrefix(const std::string& path) { return path + ".new-"; }

// Each writer holds the folder's lock from its first look at the file to
// its rename. A writer that waits longer than any save takes (a holder
// stopped or hung) goes on without it: its rename is still whole.
// Readers share the lock, so that none sees a file written in place part way.
struct FolderLock {
  int descriptor = -1;
  bool held = false;

  FolderLock(const std::string& folder, int kind) {
    descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    for (int tries = 0; tries < 1000 && !held; ++tries) {
      held = ::flock(descriptor, kind | LOCK_NB) == 0;
      if (!held && errno != EWOULDBLOCK && errno != EINTR) break;
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~FolderLock() {
    if (descriptor >= 0) ::close(descriptor);  // lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
};

// With the lock held no other writer is between its mkstemp and its rename,
// so every temporary of the file left in the folder is one a killed writer
// left behind.
void RemoveLeftTemporaries(const FolderLock& lock, const std::string& target) {
  if (!lock.held) return;
  const int copy = ::dup(lock.descriptor);
  DIR* folder = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!folder) {
    if (copy >= 0) ::close(copy);
    return;
  }
  const std::string prefix = NameOf(TemporaryPrefix(target));
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
      ::unlinkat(lock.descriptor, name.c_str(), 0);
    }
  }
  ::closedir(folder);
}

// One write at offset 0; a short one counts as failed.
bool WriteAtStart(int descriptor, const std::string& bytes) {
  ssize_t wrote;
  do {
    wrote = ::pwrite(descriptor, bytes.data(), bytes.size(), 0);
  } while (wrote < 0 && errno == EINTR);
  return wrote == static_cast<ssize_t>(bytes.size());
}

// The mode a new file gets: the old file's, or 0666 less the umask.
mode_t ModeFor(const struct stat* old) {
  if (old) return old->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A fresh temporary of this writer's own, renamed over the target. Nothing
// when the folder takes no new file (false with `opened` false).
SaveResult ReplaceThroughTemporary(const FolderLock& lock, const std::string& target, const struct stat* old,
                                   const std::string& bytes, bool& opened) {
  std::string temporary = TemporaryPrefix(target) + "XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  opened = descriptor >= 0;
  if (!opened) return SaveResult::CannotOpen;
  ::fchmod(descriptor, ModeFor(old));  // mkstemp's own mode is 0600
  bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
  written = ::close(descriptor) == 0 && written;
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return SaveResult::WriteFailed;
  }
  if (lock.descriptor >= 0) ::fsync(lock.descriptor);  // the rename itself reaches the disk
  return SaveResult::Saved;
}

// Puts the old bytes back after a write that stopped part way, as far as
// the cause of the failure lets it.
bool PutBack(int descriptor, const std::string& old) {
  return WriteAtStart(descriptor, old) && ::ftruncate(descriptor, static_cast<off_t>(old.size())) == 0;
}

// The existing target written over where it stands: room for the new bytes
// first, then one write from the start, then the cut to the new length.
SaveResult ReplaceInPlace(const std::string& target, const std::string& bytes) {
  const int descriptor = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return SaveResult::CannotOpen;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return SaveResult::CannotOpen;
  }
  // The old bytes, to put back after a write that stops part way.
  std::string old(static_cast<std::size_t>(info.st_size), '\0');
  const ssize_t got = ::pread(descriptor, old.data(), old.size(), 0);
  bool saved = got == static_cast<ssize_t>(old.size());
  if (saved && bytes.size() > old.size()) {
    // Blocks for the longer file (a full disk or the file-size limit says
    // so here, before a byte has changed).
    saved = ::posix_fallocate(descriptor, 0, static_cast<off_t>(bytes.size())) == 0;
    if (!saved) PutBack(descriptor, old);  // any blocks it did add go again
  }
  if (saved && !WriteAtStart(descriptor, bytes)) {
    saved = false;
    PutBack(descriptor, old);
  }
  saved = saved && ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0;
  saved = ::fsync(descriptor) == 0 && saved;
  saved = ::close(descriptor) == 0 && saved;
  return saved ? SaveResult::Saved : SaveResult::WriteFailed;
}

// Whether `path` may be replaced: missing, or a regular file open to writing.
bool Replaceable(const std::string& path, struct stat& info, bool& exists) {
  exists = ::lstat(path.c_str(), &info) == 0;
  if (!exists) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

}  // namespace

bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

SaveResult SaveFile(const std::string& path, const std::string& bytes, const KeepCheck& keep) {
  const std::string target = FollowLinks(path);
  const FolderLock lock(FolderOf(target), LOCK_EX);
  struct stat info {};
  bool exists = false;
  if (!Replaceable(target, info, exists)) return SaveResult::CannotOpen;
  if (keep && keep(target)) return SaveResult::Kept;
  RemoveLeftTemporaries(lock, target);
  bool opened = false;
  const SaveResult result = ReplaceThroughTemporary(lock, target, exists ? &info : nullptr, bytes, opened);
  if (opened || !exists) return result;
  return ReplaceInPlace(target, bytes);
}

FileBytes ReadBetweenSaves(const std::string& path, std::size_t limit, FileAccess access) {
  const std::string target = FollowLinks(path);
  const FolderLock lock(FolderOf(target), LOCK_SH);
  return ReadSmallFile(path, limit, access);
}

bool BeginReplace(const std::string& path, PendingFile& pending) {
  pending = PendingFile{};
  struct stat info {};
  bool exists = false;
  if (!Replaceable(FollowLinks(path), info, exists)) return false;
  pending.stream = ::open_memstream(&pending.buffer, &pending.size);
  pending.path = path;
  return pending.stream != nullptr;
}

bool FinishReplace(PendingFile& pending) {
  if (!pending.stream) return false;
  const bool streamed = std::fflush(pending.stream) == 0 && std::ferror(pending.stream) == 0;
  std::fclose(pending.stream);
  pending.stream = nullptr;
  const std::string bytes = pending.buffer ? std::string(pending.buffer, pending.size) : std::string();
  std::free(std::exchange(pending.buffer, nullptr));
  return streamed && SaveFile(pending.path, bytes) == SaveResult::Saved;
}

void AbandonReplace(PendingFile& pending) {
  if (pending.stream) std::fclose(pending.stream);
  pending.stream = nullptr;
  std::free(std::exchange(pending.buffer, nullptr));
}

}  // namespace zo
