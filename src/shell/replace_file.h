#pragma once
// Replacing a file whole or not at all: the new bytes go to a temporary file
// in the same folder, which is flushed to disk and then renamed over the old
// file, so a crash, a kill or a full disk part way leaves the old file whole.
// A file that exists but cannot be opened for writing (read-only) is never
// replaced: a rename alone would get past its protection. A symbolic link
// stays as it is: its target is the file replaced, through a temporary in
// the target's folder.
#include <cstdio>
#include <string>

namespace zo {

struct PendingFile {
  std::FILE* stream = nullptr;  // open for writing
  std::string temporaryPath;    // empty when writing `path` in place
  std::string path;
};

// Opens the new version of `path`. When the folder takes no new file but
// `path` itself can be written, `path` is emptied and written in place.
// False, with nothing changed, when `path` exists and cannot be opened for
// writing, or when it can be neither replaced nor created.
bool BeginReplace(const std::string& path, PendingFile& pending);
// Flushes, syncs and closes the stream, then renames the temporary over
// `path`. False when any of that failed; the temporary is then removed and
// `path` is as it was.
bool FinishReplace(PendingFile& pending);
// Closes the stream and removes the temporary; `path` is as it was.
void AbandonReplace(PendingFile& pending);

enum class SaveResult {
  Saved,
  WriteFailed,  // opened, but the bytes did not all reach the disk; the old file is kept
  CannotOpen,   // the file could not be opened for writing or created; nothing changed
};

// The whole of `bytes` as the new content of `path`, as above.
SaveResult SaveFile(const std::string& path, const std::string& bytes);

}  // namespace zo
