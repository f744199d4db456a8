#pragma once
// The command-line clients: submit a recording and wait for its verdict;
// remove a run as the operator.
#include "server/scores_options.h"

namespace zo::scores {

int RunSubmit(const SubmitOptions& options);
int RunRemove(const RemoveOptions& options);

// A file's bytes; false when it cannot be read (error says why).
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace zo::scores
