#include "shell/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
// Windows has no devices to keep from blocking, no terminals to acquire and
// no exec to close files on; its one flag of its own keeps the bytes as
// they are (no line-end translation).
#define O_NONBLOCK 0
#define O_NOCTTY 0
#define O_CLOEXEC O_BINARY
#endif

namespace zo {

namespace {

FileBytes Problem(ReadProblem problem, int error = 0) {
  FileBytes read;
  read.problem = problem;
  if (error != 0) read.reason = std::strerror(error);
  return read;
}

std::string SizeText(std::size_t limit) {
  if (limit >= (1u << 20) && limit % (1u << 20) == 0) return std::to_string(limit >> 20) + " MB";
  return std::to_string(limit) + " bytes";
}

}  // namespace

FileBytes ReadSmallFile(const std::string& path, std::size_t limit, FileAccess access) {
  // Looked at before it is opened, so that no device is ever opened (opening
  // some has effects of its own); looked at again once open, in case the
  // name was changed in between.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Problem(ReadProblem::CannotOpen, errno);
  if (!S_ISREG(info.st_mode)) return Problem(ReadProblem::NotRegular);
  const int flags = (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int descriptor = ::open(path.c_str(), flags);
  if (descriptor < 0) {
    return Problem(errno == EISDIR ? ReadProblem::NotRegular : ReadProblem::CannotOpen, errno == EISDIR ? 0 : errno);
  }
  FileBytes read;
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    read.problem = ReadProblem::NotRegular;
  } else if (static_cast<unsigned long long>(info.st_size) > limit) {
    read.problem = ReadProblem::TooLarge;
  } else {
    // Up to one byte past the limit: a file that grows while it is read is
    // still refused.
    read.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
      if (have == read.bytes.size()) read.bytes.resize(std::min(limit + 1, have * 2 + 1));
      const ssize_t got = ::read(descriptor, read.bytes.data() + have, read.bytes.size() - have);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read = Problem(ReadProblem::ReadFailed, errno);
        break;
      }
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
      if (have > limit) {
        read.problem = ReadProblem::TooLarge;
        break;
      }
    }
    read.bytes.resize(read.problem == ReadProblem::None ? have : 0);
  }
  ::close(descriptor);
  return read;
}

std::string ReadProblemText(const FileBytes& read, std::size_t limit) {
  switch (read.problem) {
    case ReadProblem::None:
      return {};
    case ReadProblem::NotRegular:
      return "not a regular file";
    case ReadProblem::TooLarge:
      return "larger than " + SizeText(limit);
    case ReadProblem::CannotOpen:
    case ReadProblem::ReadFailed:
      break;
  }
  return read.reason;
}

}  // namespace zo
