#include "shell/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace zo {

namespace {

// The mode a new file would get: the old file's, or 0666 less the umask.
mode_t ModeFor(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool BeginReplace(const std::string& path, PendingFile& pending) {
  pending = PendingFile{};
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);  // with the closing zero
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) return false;
  pending.temporaryPath = name.data();
  pending.path = path;
  ::fchmod(descriptor, ModeFor(path));
  pending.stream = ::fdopen(descriptor, "wb");
  if (!pending.stream) {
    ::close(descriptor);
    ::unlink(pending.temporaryPath.c_str());
    return false;
  }
  return true;
}

bool FinishReplace(PendingFile& pending) {
  if (!pending.stream) return false;
  bool written = std::fflush(pending.stream) == 0 && std::ferror(pending.stream) == 0;
  written = written && ::fsync(::fileno(pending.stream)) == 0;
  written = std::fclose(pending.stream) == 0 && written;
  pending.stream = nullptr;
  const std::string temporary = std::move(pending.temporaryPath);
  pending.temporaryPath.clear();
  if (written && ::rename(temporary.c_str(), pending.path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

void AbandonReplace(PendingFile& pending) {
  if (pending.stream) std::fclose(pending.stream);
  pending.stream = nullptr;
  if (!pending.temporaryPath.empty()) ::unlink(pending.temporaryPath.c_str());
}

bool ReplaceFileWith(const std::string& path, const std::string& bytes) {
  PendingFile pending;
  if (!BeginReplace(path, pending)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), pending.stream) != bytes.size()) {
    AbandonReplace(pending);
    return false;
  }
  return FinishReplace(pending);
}

}  // namespace zo
