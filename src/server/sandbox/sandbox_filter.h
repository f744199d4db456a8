#pragma once
// The system calls a replay may make: an allow-list. The replay reads and
// writes files, maps memory and ends; it opens no socket, makes no process
// or thread, signals and traces no process, and has no io_uring. Any other
// call fails with ENOSYS; the ones named below with EPERM.
#include <linux/filter.h>

#include <string>
#include <vector>

namespace zo::scores {

struct SyscallFilter {
  std::vector<sock_filter> program;  // empty: it could not be built (error says why)
  std::string error;
};

// Built once per process, before any child is forked.
const SyscallFilter& ReplayFilter();

// Makes the calling process keep `filter` from now on, and across exec; for a
// child between fork and exec, so it allocates nothing. False when the
// kernel refused it.
bool InstallFilter(const SyscallFilter& filter);

}  // namespace zo::scores
