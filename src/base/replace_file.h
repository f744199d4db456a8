#pragma once
// Replacing a file whole or not at all: the new bytes go to a temporary file
// of this writer's own in the same folder, which is flushed to disk and then
// renamed over the old file, so a crash, a kill or a full disk part way
// leaves the old file whole. Writers of one folder take turns (a lock on
// the folder), so two programs saving at once each leave a whole file, the
// last one's. A file that exists but cannot be opened for writing
// (read-only), or is not a regular file, is never replaced: a rename alone
// would get past its protection. A symbolic link stays as it is: its target
// is the file replaced, through a temporary in the target's folder.
#include <cstdio>
#include <functional>
#include <string>

#include "base/file_read.h"

namespace zo {

enum class SaveResult {
  Saved,
  Kept,         // the check asked for the file on disk to stay; nothing changed
  WriteFailed,  // opened, but the bytes did not all reach the disk; the old file is kept
  CannotOpen,   // the file could not be opened for writing or created; nothing changed
};

// Asked, while no other writer of the folder can change it, with the path of
// the file about to be replaced (existing or not): true keeps it as it is.
using KeepCheck = std::function<bool(const std::string& path)>;

// The whole of `bytes` as the new content of `path`, as above. When the
// folder takes no new file but `path` itself can be written, the new bytes
// are written over the old in place in one write, and the file is then cut
// to their length: a write that fails part way puts the old bytes back, and
// a kill between the two steps leaves the new bytes followed by the end of
// the old ones, which no reader of these line files looks at.
SaveResult SaveFile(const std::string& path, const std::string& bytes, const KeepCheck& keep = {});

// ReadSmallFile, at a moment when no writer of the file's folder is part way
// through a save.
FileBytes ReadBetweenSaves(const std::string& path, std::size_t limit, FileAccess access = FileAccess::Read);

// The same for a writer that streams its bytes (the picture encoders): they
// are held in memory until FinishReplace saves them.
struct PendingFile {
  std::FILE* stream = nullptr;  // open for writing
  std::string path;
  char* buffer = nullptr;  // the stream's bytes
  std::size_t size = 0;
};

// Opens the stream for the new version of `path`. False, with nothing
// changed, when `path` exists and is not a regular file or cannot be opened
// for writing.
bool BeginReplace(const std::string& path, PendingFile& pending);
// Saves the stream's bytes as SaveFile does; false unless they were saved.
bool FinishReplace(PendingFile& pending);
// Drops the stream; `path` is as it was.
void AbandonReplace(PendingFile& pending);

// All of `bytes` to `descriptor`, going on after interruptions and short
// writes; false on an error.
bool WriteAll(int descriptor, const std::string& bytes);

}  // namespace zo
