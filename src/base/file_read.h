#pragma once
// Reading a whole small file that the player or another program may have
// put anything in: the path is never opened in a way that can block (a
// FIFO), only a regular file is read (never a device, folder or FIFO), and
// never more than a stated number of bytes.
#include <cstddef>
#include <string>

namespace zo {

// zo.cfg and zo.dat: the program writes a few dozen bytes.
inline constexpr std::size_t kGameFileLimit = 4096;
// A recording or input script: far more than any real session writes (an
// hour of busy play is well under a megabyte).
inline constexpr std::size_t kRecordingLimit = 64u << 20;

enum class FileAccess { Read, ReadWrite };

enum class ReadProblem {
  None,
  CannotOpen,  // missing, not permitted, or (ReadWrite) read-only; `reason` says which
  NotRegular,  // a folder, FIFO, device or socket
  TooLarge,    // more than the limit
  ReadFailed,  // an error part way; `reason` says which
};

struct FileBytes {
  ReadProblem problem = ReadProblem::None;
  std::string bytes;   // the whole file when problem is None
  std::string reason;  // the system's words for CannotOpen and ReadFailed
};

// The whole of the regular file `path`, if it holds at most `limit` bytes.
// With ReadWrite the file must also be open to writing, as the game's own
// files must be.
FileBytes ReadSmallFile(const std::string& path, std::size_t limit, FileAccess access = FileAccess::Read);

// What is wrong, for a message "cannot read PATH: ...": "not a regular
// file", "larger than 64 MB", or the system's reason.
std::string ReadProblemText(const FileBytes& read, std::size_t limit);

}  // namespace zo
