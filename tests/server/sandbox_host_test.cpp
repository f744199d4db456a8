// The sandbox host: one bubblewrap sandbox kept for many commands, each in a
// fresh child with its own limits and nothing left of it afterwards; a
// hostile runner in it reaches nothing; and a fault of the machine is told
// from the command's own end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/sandbox/sandbox.h"
#include "server/sandbox/sandbox_child.h"
#include "server/sandbox/sandbox_codec.h"
#include "server/sandbox/sandbox_link.h"
#include "server/verify/verify.h"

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
// A process told apart from a later one given the same id (ids are
// reused quickly on a machine that makes many processes): the id and the
// start time the kernel keeps for it.
std::string ProcessIdentity(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return std::to_string(pid) + "@" + field;  // field 22: the start time
}

Sandbox HostSandbox(SandboxLimits limits, std::string& note) {
  StopSandboxHosts();
#ifdef ZO_SANITIZED_RUNNER
  limits.addressSpaceBytes = 0;  // the sanitizers' shadow memory needs a vast address space, as in the server
#endif
  Sandbox sandbox = PrepareSandbox(limits, {"/bin/true"}, note, ZO_SCORES_PATH);
  return sandbox;
}

SandboxResult Probe(const Sandbox& sandbox, const std::vector<std::string>& attacks, const std::string& workDir,
                    const SandboxLimits* limits = nullptr) {
  std::vector<std::string> command = {ZO_SANDBOX_PROBE_PATH};
  command.insert(command.end(), attacks.begin(), attacks.end());
  return RunSandboxed(sandbox, limits ? *limits : sandbox.limits, command, workDir);
}

TEST(ServerUnits, RequestsAndAnswersToTheSandboxHostKeepEveryByte) {
  SandboxLimits limits;
  limits.cpuSeconds = 7;
  const std::vector<std::string> command = {"/bin/a b", "", "%", "50%\n2\t", "\x01\xff"};
  SandboxLimits read;
  std::string workDir;
  std::vector<std::string> got;
  ASSERT_TRUE(DecodeRequest(EncodeRequest(limits, "/tmp/a b", command), read, workDir, got));
  EXPECT_EQ(got, command);
  EXPECT_EQ(workDir, "/tmp/a b");
  EXPECT_EQ(read.cpuSeconds, 7);
  for (const char* bad : {"", "1 2 3 4 5 /w", "1 2 3 4 5 w /bin/x", "1 2 3 4 x /w /bin/x", "1 2 3 4 5 /w /%4"}) {
    EXPECT_FALSE(DecodeRequest(bad, read, workDir, got)) << bad;
  }
  SandboxResult result;
  result.started = true;
  result.signal = 24;
  result.out = "line\n1 2 3\n";
  result.err = std::string("\0x", 2);
  result.error = "why not";
  result.fault = "the host froze";
  const std::string answer = EncodeAnswer(result);
  SandboxResult back;
  EXPECT_FALSE(DecodeAnswer(answer.substr(0, answer.size() - 1), back));
  ASSERT_TRUE(DecodeAnswer(answer, back));
  EXPECT_EQ(back.signal, 24);
  EXPECT_EQ(back.out, result.out);
  EXPECT_EQ(back.err, result.err);
  EXPECT_EQ(back.error, "why not");
  EXPECT_EQ(back.fault, "the host froze");
  // Lengths the bytes that follow do not hold, one of them or added up.
  for (const char* lengths : {"3 0", "0 3", "9223372036854775808 9223372036854775808", "18446744073709551615 3"}) {
    const std::string bad = std::string("1 0 0 0 0.0 0 ") + lengths + " % %\nab";
    EXPECT_FALSE(DecodeAnswer(bad, back)) << lengths;
  }
}

// A host that declares more than it could have kept and sends without end
// is read no further than a sound one could send, then replaced.
TEST(ServerUnits, AnAnswerLongerThanAHostCouldGiveIsAFaultAndItsHostReplaced) {
  SandboxLimits limits;
  limits.outputBytes = 4096;
  limits.wallSeconds = 600;  // the answer's deadline is far: only its length ends the reading
  std::string note;
  Sandbox sandbox = HostSandbox(limits, note);
  if (sandbox.hostProgram.empty()) GTEST_SKIP() << note;
  TempFolder temp;
  const std::string work = temp.Make("work");
  const std::string host = temp.Make("host") + "/endless-host";
  std::ofstream(host) << "#!/bin/sh\nread request\nprintf '1 0 0 0 0.0 0 99999999999 0 %% %%\\n'\nexec yes\n";
  ASSERT_EQ(chmod(host.c_str(), 0755), 0);
  sandbox.hostProgram = host;
  const SandboxResult endless = RunSandboxed(sandbox, limits, {"/bin/true"}, work);
  EXPECT_NE(endless.fault.find("longer than"), std::string::npos) << endless.fault << endless.error;
  EXPECT_TRUE(SandboxHostPids().empty());
  std::string why;
  EXPECT_TRUE(SandboxReady(why)) << why;
  StopSandboxHosts();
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

  const SandboxResult spin = Probe(sandbox, {"write:mine", "spin"}, first);
  EXPECT_TRUE(spin.signal == SIGXCPU || spin.signal == SIGKILL) << spin.signal << " " << spin.err;
  EXPECT_GE(spin.cpuSeconds, 0.5);
  EXPECT_EQ(spin.fault, "") << "its own processor limit";
  const auto hosts = SandboxHostPids();
  ASSERT_EQ(hosts.size(), 1u);

  const SandboxResult big = Probe(sandbox, {"fill:big"}, first);
  EXPECT_NE(big.out.find("fill:big blocked"), std::string::npos) << big.out;
  EXPECT_LE(std::filesystem::file_size(first + "/big"), 4096u);

  const SandboxResult other =
      Probe(sandbox, {"read:../first/mine", "write:../escaped", "write:/tmp/x", "write:here"}, second);
  for (const char* line : {"read:../first/mine blocked", "write:../escaped blocked", "write:/tmp/x blocked",
                           "write:here reached"}) {
    EXPECT_NE(other.out.find(line), std::string::npos) << line << "\n" << other.out << other.err;
  }
  EXPECT_FALSE(std::filesystem::exists(temp.path + "/escaped"));
  EXPECT_TRUE(std::filesystem::exists(second + "/here"));
  EXPECT_EQ(SandboxHostPids(), hosts);  // all through the one host
}

// What the test double may attack from inside: a listening TCP port, a UDP
// port, a unix socket and a secret file, all outside its folder, and a
// process of the test's own.
struct Targets {
  TempFolder temp;
  int tcp = -1, udp = -1, unix = -1;
  int tcpPort = 0, udpPort = 0;
  pid_t process = -1;
  std::string socketPath, secret;
  Targets() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(tcp, 8);
    getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &size);
    tcpPort = ntohs(address.sin_port);
    address.sin_port = 0;
    udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(udp, reinterpret_cast<sockaddr*>(&address), &size);
    udpPort = ntohs(address.sin_port);
    socketPath = temp.path + "/outside.sock";
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::snprintf(local.sun_path, sizeof local.sun_path, "%s", socketPath.c_str());
    unix = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bind(unix, reinterpret_cast<sockaddr*>(&local), sizeof local);
    listen(unix, 8);
    secret = temp.path + "/secret";
    std::ofstream(secret) << "the server's own\n";
    process = fork();
    if (process == 0) {
      pause();
      _exit(0);
    }
  }
  ~Targets() {
    kill(process, SIGKILL);
    waitpid(process, nullptr, 0);
    for (const int fd : {tcp, udp, unix}) close(fd);
  }
  bool ProcessAlive() const { return waitpid(process, nullptr, WNOHANG) == 0; }
  bool UdpReceived() const {
    char buffer[16];
    return recv(udp, buffer, sizeof buffer, 0) > 0;
  }
};

TEST(ServerUnits, AHostileRunnerReachesNoAddressNoFileOutsideItsFolderAndNoOtherProcess) {
  Targets targets;
  const std::string pid = std::to_string(targets.process);
  const std::string tmpFile = "/tmp/zo-escaped-" + std::to_string(getpid());
  const std::vector<std::string> attacks = {
      "tcp:" + std::to_string(targets.tcpPort), "udp:" + std::to_string(targets.udpPort),
      "uring:" + std::to_string(targets.tcpPort), "unix:" + targets.socketPath, "read:/etc/passwd",
      "read:" + targets.secret, "write:" + tmpFile, "write:" + targets.temp.path + "/escaped", "kill:" + pid,
      "ptrace:" + pid, "peek:" + pid, "fork", "thread"};
  const std::string work = targets.temp.Make("work");

  // The double itself, outside any sandbox, does reach them.
  ChildPlan plain;
  plain.argv = {ZO_SANDBOX_PROBE_PATH, "tcp:" + std::to_string(targets.tcpPort), "unix:" + targets.socketPath,
                "read:" + targets.secret};
  plain.workDir = work;
  plain.filtered = false;
  const SandboxResult control = RunLimited(plain, nullptr);
  EXPECT_EQ(control.out.find("blocked"), std::string::npos) << control.out << control.err;

  std::string note;
  const Sandbox hosted = HostSandbox({}, note);
  for (const bool bubblewrap : {true, false}) {
    if (bubblewrap && hosted.hostProgram.empty()) {
      ADD_FAILURE() << "no sandbox host here: " << note;
      continue;
    }
    const Sandbox sandbox = bubblewrap ? hosted : LimitsOnlySandbox(hosted.limits);
    SCOPED_TRACE(bubblewrap ? "in the sandbox host" : "under --sandbox rlimits");
    const SandboxResult run = Probe(sandbox, attacks, work);
    std::istringstream lines(run.out);
    std::string line;
    int reported = 0;
    while (std::getline(lines, line)) {
      ++reported;
      EXPECT_NE(line.find(" blocked"), std::string::npos) << line;
    }
    EXPECT_EQ(reported, static_cast<int>(attacks.size())) << run.out << run.err;
    EXPECT_FALSE(targets.UdpReceived());
    EXPECT_TRUE(targets.ProcessAlive());
    EXPECT_FALSE(std::filesystem::exists(tmpFile));
    EXPECT_FALSE(std::filesystem::exists(targets.temp.path + "/escaped"));
  }
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    int of = 0;
    if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %*c %d", &of) == 1 && of == parent) {
      children.push_back(std::atoi(entry.path().filename().c_str()));
    }
  }
  return children;
}

// The command's own end is its own; a host or child stopped or killed from
// outside is the machine's fault.
TEST(ServerUnits, TheSandboxTellsAFaultOfTheMachineFromTheCommandsOwnEnd) {
  SandboxLimits limits;
  limits.cpuSeconds = 2;
  limits.wallSeconds = 2;
  std::string note;
  const Sandbox sandbox = HostSandbox(limits, note);
  if (sandbox.hostProgram.empty()) GTEST_SKIP() << note;
  TempFolder temp;
  const std::string work = temp.Make("work");

  const SandboxResult spin = Probe(sandbox, {"spin"}, work);
  EXPECT_EQ(spin.fault, "");
  EXPECT_NE(spin.signal, 0);
  const SandboxResult fails = Probe(sandbox, {"read:/nowhere"}, work);
  EXPECT_EQ(fails.fault, "");

  const SandboxResult starved = Probe(sandbox, {"sleep:30"}, work);
  EXPECT_TRUE(starved.wallTimeout);
  EXPECT_NE(starved.fault, "") << "two seconds of wall time with no processor time";

#ifndef ZO_SANITIZED_RUNNER
  // A SIGKILL the host did not send, on a child below its processor limit.
  // (Not in the sanitizer build: its probe is not found by its command line
  // there, and the same path is shown by the other builds.)
  SandboxLimits longer = limits;
  longer.wallSeconds = 120;
  SandboxResult killed;
  std::thread run([&] { killed = Probe(sandbox, {"sleep:100"}, work, &longer); });
  pid_t child = -1;
  for (int i = 0; i < 6000 && child < 0; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string text;
      std::getline(cmdline, text);
      if (text.rfind(ZO_SANDBOX_PROBE_PATH, 0) == 0 && text.find("sleep:100") != std::string::npos) {
        child = std::atoi(entry.path().filename().c_str());
      }
    }
    if (child < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (child > 0) kill(child, SIGKILL);
  run.join();
  ASSERT_GT(child, 0);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_NE(killed.fault, "");
#endif

  // A host stopped from outside answers nothing: a fault, and the next
  // command gets a new host.
  const auto hosts = SandboxHostPids();
  ASSERT_EQ(hosts.size(), 1u);
  for (const pid_t init : ChildrenOf(hosts[0])) {
    for (const pid_t host : ChildrenOf(init)) kill(host, SIGSTOP);
  }
  const SandboxResult frozen = Probe(sandbox, {"write:x"}, work);
  EXPECT_NE(frozen.fault, "");
  EXPECT_NE(SandboxHostPids(), hosts);
  EXPECT_NE(Probe(sandbox, {"write:x"}, work).out.find("reached"), std::string::npos);
}

TEST(ServerUnits, ASandboxHostKilledOrCancelledIsReplaced) {
  std::string note;
  const Sandbox sandbox = HostSandbox({}, note);
  if (sandbox.hostProgram.empty()) GTEST_SKIP() << note;
  TempFolder temp;
  const std::string work = temp.Make("work");
  ASSERT_EQ(Probe(sandbox, {}, work).exitStatus, 0);
  const auto killed = SandboxHostPids();
  ASSERT_EQ(killed.size(), 1u);
  const std::string killedIdentity = ProcessIdentity(killed[0]);
  kill(killed[0], SIGKILL);
  const SandboxResult after = Probe(sandbox, {"write:again"}, work);
  EXPECT_EQ(after.out, "write:again reached\n") << after.err << after.error;
  const auto replaced = SandboxHostPids();
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_NE(ProcessIdentity(replaced[0]), killedIdentity);

  const std::atomic<bool> cancel{true};
  const SandboxResult cancelled = RunSandboxed(sandbox, {ZO_SANDBOX_PROBE_PATH, "sleep:60"}, work, &cancel);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(SandboxHostPids().empty());
  EXPECT_EQ(Probe(sandbox, {"write:back"}, work).out, "write:back reached\n");
}

// A verifier with the real runner, under resource limits and the filter alone.
Verifier RunnerVerifier() {
  Verifier verifier;
  verifier.sandbox = LimitsOnlySandbox(SandboxLimits{});
#ifdef ZO_SANITIZED_RUNNER
  verifier.sandbox.limits.addressSpaceBytes = 0;
#endif
  const SandboxResult version = RunLimitedOnly(verifier.sandbox.limits, {ZO_SIM_PATH, "--version"}, "/");
  verifier.runners[ZO_FIXED_SCALE_DISPLAY] = {ZO_SIM_PATH, RunnerVersion(version.out)};
  return verifier;
}

std::string ShortRecording(const Verifier& verifier) {
  return "zenthopulas-recording 1\nversion " + verifier.runners[ZO_FIXED_SCALE_DISPLAY].version +
         "\nfixedScaleDisplay " + std::to_string(ZO_FIXED_SCALE_DISPLAY) + "\nzo.cfg missing\nzo.dat missing\n" +
         std::string(8000, '#') + "\n1 tap space\n60 end\n";
}

// A temporary folder that cannot take the recording, or a sandbox that
// cannot run, is the server's fault: the recording is not judged.
TEST(ServerUnits, AFaultOfTheServerJudgesNoRecording) {
  Verifier verifier = RunnerVerifier();
  const std::string recording = ShortRecording(verifier);
  std::string detail;
  const auto judged = VerifyRecording(verifier, recording, detail);
  ASSERT_TRUE(judged);
  EXPECT_EQ(judged->reason, "no completed game") << detail;

  TempFolder temp;
  std::ofstream(temp.path + "/file") << "not a folder\n";
  verifier.tempRoot = temp.path + "/file";
  EXPECT_THROW(VerifyRecording(verifier, recording, detail), ReplayFault);

  // A full disk: every file of this process stops at 4 KiB, less than the recording.
  verifier.tempRoot = temp.path;
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    try {
      VerifyRecording(verifier, recording, detail);
    } catch (const ReplayFault&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a recording written short is a fault";

  verifier.sandbox.bubblewrap = true;
  verifier.sandbox.bwrapPath = "/nowhere/bwrap";
  verifier.sandbox.hostProgram = ZO_SCORES_PATH;
  EXPECT_THROW(VerifyRecording(verifier, recording, detail), ReplayFault);
  std::string why;
  EXPECT_FALSE(SandboxReady(why));
  EXPECT_NE(why, "");
  StopSandboxHosts();
}

TEST(ServerUnits, AReplaysTimeFollowsItsLengthWithinTheMost) {
  SandboxLimits most;
  most.cpuSeconds = 120;
  most.wallSeconds = 120;
  const SandboxLimits shortOne = ReplayLimits(most, 600), twoHours = ReplayLimits(most, 432000);
  EXPECT_LT(shortOne.cpuSeconds, 30);
  EXPECT_LE(shortOne.wallSeconds, 2 * shortOne.cpuSeconds);
  EXPECT_LT(shortOne.cpuSeconds, ReplayLimits(most, 100000).cpuSeconds);
  EXPECT_EQ(twoHours.cpuSeconds, 120);
  EXPECT_EQ(twoHours.wallSeconds, 120);
}

TEST(ServerUnits, TheRunnersWordsShownToPlayersNameNoServerPath) {
  const struct {
    const char* said;
    const char* shown;
  } cases[] = {
      {"zenthopulas-sim: /tmp/zenthopulas-replay-Ab12/recording.txt: line 7: bad event\nmore",
       "zenthopulas-sim: recording.txt: line 7: bad event"},
      {"cannot write '/srv/scores/run/zo.cfg' (No space)", "cannot write 'zo.cfg' (No space)"},
      {"a/b stays, 3/4 too", "a/b stays, 3/4 too"},
      {"bad\x01" "byte", "bad?byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayerLine(c.said), c.shown) << c.said;
}

}  // namespace
}  // namespace zo::scores
