#pragma once
#include <string>

namespace zo::scores {

// Copies the SQLite table at `url` ("sqlite:PATH") into `file` while servers
// keep using it, through SQLite's online backup: a consistent copy of one
// moment, written beside `file` and renamed over it once whole and checked.
// The exit status: 0 copied, 1 failed (said on standard error), 2 not SQLite.
int RunBackup(const std::string& url, const std::string& file);

}  // namespace zo::scores
