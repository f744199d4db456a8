#pragma once
#include "server/scores_options.h"

namespace zo::scores {

// Serves until SIGTERM or SIGINT; the process's exit status.
int RunServe(const ServeOptions& options);

// Puts held runs back in the queue, straight in the database.
int RunRequeue(const RequeueOptions& options);

}  // namespace zo::scores
