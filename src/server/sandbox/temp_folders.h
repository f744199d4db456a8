#pragma once
// The replays' temporary folders under `--temp`: each named for the server
// process that made it (zenthopulas-replay-PID-XXXXXX), so that a server
// starting later can tell the folders of servers that died from those of
// servers still running, and clear them.
#include <string>

namespace zo::scores {

// A new folder of this process under `root`; throws std::runtime_error
// (saying why, with the path: for the log) when it cannot be made.
std::string MakeTempFolder(const std::string& root);

// Whether replays can make their folders under `root`; `error` says why not.
bool CheckTempRoot(const std::string& root, std::string& error);

// Removes the folders under `root` whose server is gone (no such process,
// or one running another program) or is this very process; how many.
int ClearDeadTempFolders(const std::string& root);

}  // namespace zo::scores
