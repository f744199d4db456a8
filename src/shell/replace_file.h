#pragma once
// Replacing a file whole or not at all: the new bytes go to a temporary file
// in the same folder, which is flushed to disk and then renamed over the old
// file. A crash, a kill or a full disk part way leaves the old file as it was.
#include <cstdio>
#include <string>

namespace zo {

struct PendingFile {
  std::FILE* stream = nullptr;  // the temporary, open for writing
  std::string temporaryPath;
  std::string path;             // the file it will replace
};

// Creates the temporary beside `path`. False (nothing created) when the
// folder cannot take a new file.
bool BeginReplace(const std::string& path, PendingFile& pending);
// Flushes, syncs and closes the temporary, then renames it over `path`.
// On any failure the temporary is removed, `path` is untouched, and the
// result is false.
bool FinishReplace(PendingFile& pending);
// Closes and removes the temporary; `path` is untouched.
void AbandonReplace(PendingFile& pending);

// The whole of `bytes` as the new content of `path`, the same way.
bool ReplaceFileWith(const std::string& path, const std::string& bytes);

}  // namespace zo
