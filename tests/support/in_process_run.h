#pragma once
// Runs the whole program inside the test process over the headless platform:
// a scripted input, a look at the program after every present, and the
// program's exit status. Also a child-process runner for cases that need
// their own process (file permissions, resource limits).
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "scripted_platform.h"
#include "recording/input_script.h"
#include "program/program.h"
#include "shell/run_program.h"

namespace zo::test {

// Called after each present with its number (1 for the first frame).
using PresentWatcher = std::function<void(Program&, long long present)>;

// Runs the program in `dir` with the input script text until it ends by
// itself (its status is returned) or `frames` presents have been shown
// (then -1).
inline int RunInProcess(const std::filesystem::path& dir, const std::string& script, long long frames,
                        const PresentWatcher& watch = {}) {
  std::string error;
  auto parsed = ParseInputScript(script, error);
  if (!parsed) {
    std::fprintf(stderr, "bad script: %s\n", error.c_str());
    return -2;
  }
  ScriptedPlatform platform(dir.string(), std::move(*parsed));
  auto program = std::make_unique<Program>(platform);
  program->afterPresent = [&](Program& p) {
    const long long present = platform.Presents();
    if (watch) watch(p, present);
    if (present >= frames) throw ProgramEnd{-1};
  };
  return RunProgram(*program);
}

// In a child of a root parent: become the user 65534, so that read-only
// files and folders stay so. False when that fails.
inline bool DropRootInChild() {
  return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Makes `dir` a folder that takes no new file while the named files in it
// stay writable to an unprivileged child (DropRootInChild); OpenFolder
// undoes it.
inline void ShutFolder(const std::filesystem::path& dir, std::initializer_list<std::string> files) {
  if (::geteuid() == 0) {
    for (const auto& name : files) {
      if (::chown((dir / name).c_str(), 65534, 65534) != 0) std::perror("chown");
    }
  }
  ::chmod(dir.c_str(), 0555);
}
inline void OpenFolder(const std::filesystem::path& dir) { ::chmod(dir.c_str(), 0755); }

// Runs `body` in a child process with standard error going to `errorsPath`
// and returns the child's exit status. With `unprivileged`, a root parent's
// child runs as the user 65534, so that read-only files stay read-only to it.
inline int RunInChild(const std::function<int()>& body, const std::filesystem::path& errorsPath,
                      bool unprivileged = true) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (!std::freopen(errorsPath.c_str(), "wb", stderr)) ::_exit(98);
    if (unprivileged && !DropRootInChild()) ::_exit(99);
    const int status = body();
    std::fflush(nullptr);
    ::_exit(status);
  }
  int raw = 0;
  if (child < 0 || ::waitpid(child, &raw, 0) != child) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Files in `dir` other than the named ones (left-over temporaries).
inline int CountOtherFiles(const std::filesystem::path& dir, std::initializer_list<std::string> names) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    bool named = false;
    for (const auto& name : names) named = named || entry.path().filename() == name;
    if (!named) ++count;
  }
  return count;
}

}  // namespace zo::test
