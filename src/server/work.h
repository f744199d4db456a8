#pragma once
#include "server/scores_options.h"

namespace zo::scores {

// Verifies queued runs until SIGTERM or SIGINT, with no HTTP listener: a
// machine that only adds workers to a shared database. The exit status.
int RunWork(const ServeOptions& options);

}  // namespace zo::scores
