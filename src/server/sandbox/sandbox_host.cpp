#include "server/sandbox/sandbox_host.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/replace_file.h"
#include "server/sandbox/sandbox_child.h"
#include "server/sandbox/sandbox_codec.h"

// Debian 12's kernel headers stop at Landlock's second version; a later
// kernel's truncate right is asked for only where the kernel has it.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace zo::scores {

namespace {

// Kills every process of this pid namespace but its init and the host, and
// waits until they are gone (bounded). kill(-1) reaches no process outside
// the namespace.
void KillLeftovers() {
  for (int i = 0; i < 10000; ++i) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (kill(-1, SIGKILL) != 0 && errno == ESRCH) return;
    usleep(500);
  }
}

}  // namespace

int MakeRuleset(const std::string& workDir, const std::string& programFolder) {
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return -1;
  __u64 all = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (abi >= 2) all |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) all |= LANDLOCK_ACCESS_FS_TRUNCATE;
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = all;
  const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return -1;
  const __u64 fileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                           (abi >= 3 ? LANDLOCK_ACCESS_FS_TRUNCATE : 0);
  const auto allow = [&](const std::string& path, __u64 access) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) access &= fileRights;
    landlock_path_beneath_attr rule{access & all, fd};
    const bool added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    close(fd);
    return added;
  };
  const __u64 read = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  for (const std::string& folder : SystemFolders()) allow(folder, read);
  for (const char* path : {"/etc/ld.so.cache", "/proc"}) allow(path, read);
  allow(programFolder, read);
  allow("/dev", read | LANDLOCK_ACCESS_FS_WRITE_FILE);
  if (!allow(workDir, all)) {
    close(ruleset);
    return -1;
  }
  return ruleset;
}

int RunSandboxHost() {
  // Only as bubblewrap starts it: the second process of its own pid
  // namespace, where killing every other process stays inside.
  if (getpid() != 2) {
    std::fputs("zenthopulas-scores: sandbox-host runs only inside the server's sandbox\n", stderr);
    return 2;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, stdin) > 0) {
    ChildPlan plan;
    SandboxResult result;
    if (!DecodeRequest(line, plan.limits, plan.workDir, plan.argv)) {
      result.error = "the sandbox host cannot read its request";
      result.fault = result.error;
    } else if ((plan.ruleset = MakeRuleset(plan.workDir, FolderOf(plan.argv[0]))) < 0) {
      result.error = "the sandbox host cannot confine the command to its folder (Landlock)";
      result.fault = result.error;
    } else {
      result = RunLimited(plan, nullptr);
      close(plan.ruleset);
    }
    KillLeftovers();
    if (!WriteAll(1, EncodeAnswer(result))) break;
  }
  std::free(line);
  return 0;
}

}  // namespace zo::scores
