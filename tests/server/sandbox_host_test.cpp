// The sandbox host: one bubblewrap sandbox kept for many commands, each in a
// fresh child with its own limits and nothing left of it afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "server/sandbox.h"
#include "server/sandbox_host.h"

namespace zo::scores {
namespace {

struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/zo-host-XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string Make(const std::string& name) const {
    std::filesystem::create_directory(path + "/" + name);
    return path + "/" + name;
  }
};

// The server's sandbox with its host, or why there is none here.
Sandbox HostSandbox(SandboxLimits limits, std::string& note) {
  StopSandboxHosts();
#ifdef ZO_SANITIZED_RUNNER
  limits.addressSpaceBytes = 0;  // the sanitizers' shadow memory needs a vast address space, as in the server
#endif
  Sandbox sandbox = PrepareSandbox(limits, {"/bin/true"}, note, ZO_SCORES_PATH);
  return sandbox;
}

SandboxResult Bash(const Sandbox& sandbox, const std::string& script, const std::string& workDir,
                   const std::atomic<bool>* cancel = nullptr) {
  return RunSandboxed(sandbox, {"/bin/bash", "-c", script}, workDir, cancel);
}

TEST(ServerUnits, RequestsAndAnswersToTheSandboxHostKeepEveryByte) {
  SandboxLimits limits;
  limits.cpuSeconds = 7;
  const std::vector<std::string> command = {"/bin/a b", "", "%", "50%\n2\t", "\x01\xff"};
  SandboxLimits read;
  long long processes = 0;
  std::string workDir;
  std::vector<std::string> got;
  ASSERT_TRUE(DecodeRequest(EncodeRequest(limits, 99, "/tmp/a b", command), read, processes, workDir, got));
  EXPECT_EQ(got, command);
  EXPECT_EQ(workDir, "/tmp/a b");
  EXPECT_EQ(read.cpuSeconds, 7);
  EXPECT_EQ(processes, 99);
  for (const char* bad : {"", "1 2 3 4 5 6 /w", "1 2 3 4 5 6 w /bin/x", "1 2 3 4 5 x /w /bin/x", "1 2 3 4 5 6 /w /%4"}) {
    EXPECT_FALSE(DecodeRequest(bad, read, processes, workDir, got)) << bad;
  }
  SandboxResult result;
  result.started = true;
  result.signal = 24;
  result.out = "line\n1 2 3\n";
  result.err = std::string("\0x", 2);
  result.error = "why not";
  const std::string answer = EncodeAnswer(result);
  SandboxResult back;
  EXPECT_FALSE(DecodeAnswer(answer.substr(0, answer.size() - 1), back));
  ASSERT_TRUE(DecodeAnswer(answer, back));
  EXPECT_EQ(back.signal, 24);
  EXPECT_EQ(back.out, result.out);
  EXPECT_EQ(back.err, result.err);
  EXPECT_EQ(back.error, "why not");
}

TEST(ServerUnits, OneSandboxHostRunsEachCommandInItsOwnFolderUnderItsOwnLimits) {
  SandboxLimits limits;
  limits.cpuSeconds = 1;
  limits.fileSizeBytes = 4096;
  std::string note;
  const Sandbox sandbox = HostSandbox(limits, note);
  if (sandbox.hostProgram.empty()) GTEST_SKIP() << note;
  TempFolder temp;
  const std::string first = temp.Make("first"), second = temp.Make("second");

  const SandboxResult spin = Bash(sandbox, "echo secret > mine; while :; do :; done", first);
  EXPECT_TRUE(spin.signal == SIGXCPU || spin.signal == SIGKILL) << spin.signal << " " << spin.err;
  EXPECT_GE(spin.cpuSeconds, 0.5);
  const auto hosts = SandboxHostPids();
  ASSERT_EQ(hosts.size(), 1u);

  const SandboxResult big = Bash(sandbox, "head -c 100000 /dev/zero > big", first);
  EXPECT_TRUE(big.exitStatus > 0 || big.signal != 0);
  EXPECT_LE(std::filesystem::file_size(first + "/big"), 4096u);

  const SandboxResult other = Bash(sandbox,
                                   "cat ../first/mine || echo no-read; ls .. || echo no-list; "
                                   "echo x > ../escaped || echo no-write; echo x > /tmp/x || echo no-tmp; echo ok > here",
                                   second);
  for (const char* word : {"no-read", "no-list", "no-write", "no-tmp"}) {
    EXPECT_NE(other.out.find(word), std::string::npos) << word << "\n" << other.out << other.err;
  }
  EXPECT_EQ(other.out.find("secret"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(temp.path + "/escaped"));
  EXPECT_TRUE(std::filesystem::exists(second + "/here"));

  const SandboxResult plain = Bash(sandbox, "echo done", first);
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(plain.out, "done\n");
  EXPECT_EQ(SandboxHostPids(), hosts);  // all through the one host
}

TEST(ServerUnits, NothingACommandLeavesBehindOutlivesIt) {
  std::string note;
  const Sandbox sandbox = HostSandbox({}, note);
  if (sandbox.hostProgram.empty()) GTEST_SKIP() << note;
  TempFolder temp;
  const std::string work = temp.Make("work");
  const SandboxResult left = Bash(sandbox, "(sleep 300 > /dev/null 2>&1 &); echo left", work);
  EXPECT_EQ(left.out, "left\n") << left.err;
  const SandboxResult next = Bash(sandbox, "cat /proc/[0-9]*/comm", work);
  EXPECT_NE(next.out.find("cat"), std::string::npos) << next.out << next.err;
  EXPECT_EQ(next.out.find("sleep"), std::string::npos) << next.out;
}

TEST(ServerUnits, ASandboxHostKilledOrCancelledIsReplaced) {
  std::string note;
  const Sandbox sandbox = HostSandbox({}, note);
  if (sandbox.hostProgram.empty()) GTEST_SKIP() << note;
  TempFolder temp;
  const std::string work = temp.Make("work");
  ASSERT_EQ(Bash(sandbox, "true", work).exitStatus, 0);
  const auto killed = SandboxHostPids();
  ASSERT_EQ(killed.size(), 1u);
  kill(killed[0], SIGKILL);
  const SandboxResult after = Bash(sandbox, "echo again", work);
  EXPECT_EQ(after.out, "again\n") << after.err << after.error;
  const auto replaced = SandboxHostPids();
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_NE(replaced[0], killed[0]);

  const std::atomic<bool> cancel{true};
  const SandboxResult cancelled = Bash(sandbox, "sleep 60", work, &cancel);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(SandboxHostPids().empty());
  EXPECT_EQ(Bash(sandbox, "echo back", work).out, "back\n");
}

}  // namespace
}  // namespace zo::scores
