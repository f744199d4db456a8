#pragma once
#include "server/scores_options.h"

namespace zo::scores {

// Serves until SIGTERM or SIGINT; the process's exit status.
int RunServe(const ServeOptions& options);

}  // namespace zo::scores
