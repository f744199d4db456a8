#pragma once
// The sandbox host: one bubblewrap sandbox kept per server thread, which runs
// each command in a fresh child with the sandbox's hard limits, confined by
// Landlock to its own work folder, and kills whatever the child left behind
// before it answers. It saves starting bubblewrap (namespaces, mounts) for
// every replay. The server reaches it through sandbox_link.h, in the lines
// of sandbox_codec.h.
#include <string>

namespace zo::scores {

// The host's own main, `zenthopulas-scores sandbox-host` inside bubblewrap:
// one request a line on standard input, one answer each on standard output.
int RunSandboxHost();

// A Landlock ruleset for a child: it reads and runs the system's programs
// and `programFolder`'s, writes /dev's few files, and does anything at all
// in `workDir` only. -1 when the kernel cannot confine it so.
int MakeRuleset(const std::string& workDir, const std::string& programFolder);

}  // namespace zo::scores
