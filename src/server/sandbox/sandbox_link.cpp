#include "server/sandbox/sandbox_link.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "server/sandbox/sandbox_child.h"
#include "server/sandbox/sandbox_codec.h"

namespace zo::scores {

namespace {

// Beyond the wall time the host enforces itself: a host that has not
// answered by then is stuck and replaced.
constexpr int kAnswerMarginSeconds = 10;
constexpr std::size_t kMostHosts = 4;  // a thread's

// A host is for one sandbox, one runner folder and one writable folder
// (the parent of the work folders), all bound when it starts.
struct Host {
  std::string key;
  pid_t pid = -1;  // bwrap's
  int fd = -1;     // its standard input and output
};

void Stop(Host& host) {
  if (host.fd >= 0) close(host.fd);
  if (host.pid > 0) {
    kill(-host.pid, SIGKILL);
    while (waitpid(host.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  host.fd = -1;
  host.pid = -1;
}

struct Hosts {
  std::vector<Host> list;
  ~Hosts() {
    for (Host& host : list) Stop(host);
  }
};

thread_local Hosts hosts;

bool Start(Host& host, const Sandbox& sandbox, const std::string& runnerFolder, const std::string& writable) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  ChildPlan plan;
  plan.argv = BubblewrapArgs(sandbox.bwrapPath, {FolderOf(sandbox.hostProgram), runnerFolder}, writable);
  plan.argv.insert(plan.argv.end(), {sandbox.hostProgram, "sandbox-host"});
  plan.workDir = writable;
  plan.limits = sandbox.limits;
  plan.filtered = false;  // bwrap makes the namespaces; the host filters each of its children
  plan.in = plan.out = pair[1];
  host.pid = ForkLimited(plan);
  close(pair[1]);
  if (host.pid < 0) {
    close(pair[0]);
    return false;
  }
  host.fd = pair[0];
  return true;
}

enum class Asked { Answered, Broken, Cancelled, Stuck, Unsound };

Asked Ask(Host& host, const std::string& request, const SandboxLimits& limits, const std::atomic<bool>* cancel,
          SandboxResult& result) {
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(host.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Asked::Broken;
    sent += static_cast<std::size_t>(n);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds + kAnswerMarginSeconds);
  std::string answer;
  while (!DecodeAnswer(answer, result)) {
    if (cancel && cancel->load()) return Asked::Cancelled;
    if (std::chrono::steady_clock::now() >= deadline) return Asked::Stuck;
    pollfd fd = {host.fd, POLLIN, 0};
    if (poll(&fd, 1, 200) <= 0) continue;
    char buffer[65536];
    const ssize_t n = recv(host.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Asked::Broken;
    answer.append(buffer, static_cast<std::size_t>(n));
    // Read no further than a sound host could send.
    if (answer.size() > MostAnswerBytes(limits) && !DecodeAnswer(answer, result)) return Asked::Unsound;
  }
  return Asked::Answered;
}

}  // namespace

std::optional<SandboxResult> RunInHost(const Sandbox& sandbox, const SandboxLimits& limits,
                                       const std::vector<std::string>& command, const std::string& workDir,
                                       const std::atomic<bool>* cancel, std::string& why) {
  const std::string runnerFolder = FolderOf(command[0]);
  const std::string writable = FolderOf(workDir);
  const std::string request = EncodeRequest(limits, workDir, command);
  // The host's own limits bound its children's: they are part of its key.
  const std::string key = sandbox.bwrapPath + "\n" + sandbox.hostProgram + "\n" + runnerFolder + "\n" + writable +
                          "\n" + EncodeRequest(sandbox.limits, "/", {"/"});
  Host* host = nullptr;
  for (Host& h : hosts.list) {
    if (h.key == key) host = &h;
  }
  if (!host) {
    // A few at most: a caller with ever new folders stops the oldest.
    if (hosts.list.size() >= kMostHosts) {
      Stop(hosts.list.front());
      hosts.list.erase(hosts.list.begin());
    }
    host = &hosts.list.emplace_back(Host{key});
  }
  // Twice at most: a host that died since the last call is replaced.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (host->pid > 0 && waitpid(host->pid, nullptr, WNOHANG) == host->pid) {
      host->pid = -1;
      Stop(*host);
    }
    if (host->pid < 0 && !Start(*host, sandbox, runnerFolder, writable)) {
      why = std::string("cannot start bubblewrap: ") + std::strerror(errno);
      return std::nullopt;
    }
    SandboxResult result;
    switch (Ask(*host, request, limits, cancel, result)) {
      case Asked::Answered:
        return result;
      case Asked::Cancelled:
        Stop(*host);
        result = {};
        result.started = true;
        result.cancelled = true;
        return result;
      case Asked::Stuck:
        // The host keeps the command's wall time itself: it is frozen or lost.
        Stop(*host);
        result = {};
        result.started = true;
        result.fault = "the sandbox host did not answer within " + std::to_string(limits.wallSeconds) + " s and " +
                       std::to_string(kAnswerMarginSeconds) + " s more";
        return result;
      case Asked::Unsound:
        Stop(*host);
        result = {};
        result.started = true;
        result.fault = "the sandbox host's answer was longer than " + std::to_string(MostAnswerBytes(limits)) +
                       " bytes, more than it keeps of a command's output";
        return result;
      case Asked::Broken:
        Stop(*host);
        break;
    }
  }
  why = "the sandbox host ended before it answered, twice";
  return std::nullopt;
}

void StopSandboxHosts() {
  for (Host& host : hosts.list) Stop(host);
  hosts.list.clear();
}

std::vector<pid_t> SandboxHostPids() {
  std::vector<pid_t> pids;
  for (const Host& host : hosts.list) {
    if (host.pid > 0) pids.push_back(host.pid);
  }
  return pids;
}

}  // namespace zo::scores
