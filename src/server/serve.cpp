#include "server/serve.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/client.h"
#include "server/connection_cap.h"
#include "server/data_folder.h"
#include "server/log.h"
#include "server/routes.h"
#include "server/sandbox_host.h"
#include "server/worker.h"

namespace zo::scores {

namespace {

constexpr int kHttpThreads = 128;  // each serves one connection at a time

std::string OwnProgram() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string OwnFolder() {
  const std::string self = OwnProgram();
  return self.empty() ? std::string(".") : std::filesystem::path(self).parent_path().string();
}

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The runner for a display variant: as given, or found next to this program.
std::string FindRunner(const std::string& given, int variant) {
  if (!given.empty()) return std::filesystem::absolute(given).string();
  const std::string folder = OwnFolder();
  const std::string named = folder + (variant == 1 ? "/zenthopulas-sim-fixed" : "/zenthopulas-sim-scaled");
  if (Executable(named)) return named;
  if (variant == ZO_FIXED_SCALE_DISPLAY && Executable(folder + "/zenthopulas-sim")) return folder + "/zenthopulas-sim";
  return {};
}

// Finds both runners, settles the sandbox on the first and asks each its version.
bool PrepareVerifier(const ServeOptions& o, Verifier& verifier) {
  SandboxLimits limits;
  limits.cpuSeconds = o.replaySeconds;
  limits.wallSeconds = o.replaySeconds;
#ifdef ZO_SANITIZED_RUNNER
  limits.addressSpaceBytes = 0;  // the sanitizers' shadow memory needs a vast address space
#endif
  std::string paths[2] = {FindRunner(o.runnerScaled, 0), FindRunner(o.runnerFixed, 1)};
  const std::string& probe = paths[1].empty() ? paths[0] : paths[1];
  if (probe.empty()) {
    std::fprintf(stderr, "zenthopulas-scores: no runner found: build zenthopulas-sim or name it with --runner-fixed "
                         "or --runner-scaled\n");
    return false;
  }
  if (o.sandbox == "rlimits") {
    verifier.sandbox = LimitsOnlySandbox(limits);
    Log("replays run under resource limits and the system-call filter alone, no bubblewrap (--sandbox rlimits)");
  } else {
    std::string note;
    verifier.sandbox = PrepareSandbox(limits, {probe, "--version"}, note, OwnProgram());
    Log(note);
  }
  for (int variant = 0; variant < 2; ++variant) {
    if (paths[variant].empty()) {
      Log(std::string("no runner for fixedScaleDisplay ") + std::to_string(variant) +
          ": such recordings are rejected as of an unknown version");
      continue;
    }
    char dir[] = "/tmp/zenthopulas-scores-version-XXXXXX";
    if (!mkdtemp(dir)) return false;
    // The operator's own runner, asked nothing a player sent: not in the
    // sandbox, which may not run yet.
    const SandboxResult asked = RunLimitedOnly(limits, {paths[variant], "--version"}, dir);
    rmdir(dir);
    const std::string version = RunnerVersion(asked.out);
    if (asked.exitStatus != 0 || version.empty()) {
      Log("the runner " + paths[variant] + " does not run: " + asked.err.substr(0, asked.err.find('\n')) + asked.error);
      continue;
    }
    verifier.runners[variant] = {paths[variant], version};
    Log("fixedScaleDisplay " + std::to_string(variant) + " recordings of version " + version + " replay with " +
        paths[variant]);
  }
  StopSandboxHosts();  // the workers start their own
  return !verifier.runners[0].path.empty() || !verifier.runners[1].path.empty();
}

bool ReadToken(const std::string& path, std::string& token) {
  struct stat st;
  std::string error;
  if (stat(path.c_str(), &st) != 0 || !ReadWholeFile(path, token, error)) {
    std::fprintf(stderr, "zenthopulas-scores: cannot read the operator token file %s\n", path.c_str());
    return false;
  }
  if (st.st_mode & S_IROTH) {
    std::fprintf(stderr, "zenthopulas-scores: the operator token file %s can be read by anyone; chmod o-r it\n",
                 path.c_str());
    return false;
  }
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
  if (token.size() < 16 || token.find_first_of(" \t\r\n") != std::string::npos) {
    std::fprintf(stderr, "zenthopulas-scores: the operator token must be one word of 16 characters or more\n");
    return false;
  }
  return true;
}

}  // namespace

int RunServe(const ServeOptions& o) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);  // a file at its size limit is a write error, not the end
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // every thread made from here on too

  std::string url = o.db;
  if (url.empty()) {
    std::string error;
    const auto folder = DataFolder(error);
    if (!folder) {
      std::fprintf(stderr, "zenthopulas-scores: %s\n", error.c_str());
      return 1;
    }
    url = "sqlite:" + *folder + "/scores.sqlite";
  }
  RouteContext context;
  if (!o.adminTokenFile.empty() && !ReadToken(o.adminTokenFile, context.adminToken)) return 1;

  StorePool pool(url);
  try {
    pool.With([](Store& store) { store.Migrate(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zenthopulas-scores: cannot use the database: %s\n", e.what());
    return 1;
  }
  Verifier verifier;
  verifier.presentCap = o.presentCap;
  const char* tmp = std::getenv("TMPDIR");
  verifier.tempRoot = !o.temp.empty() ? o.temp : (tmp && tmp[0] == '/') ? tmp : "/tmp";
  if (o.workers > 0 && !PrepareVerifier(o, verifier)) return 1;

  WorkSignal work;
  WorkerSettings settings;
  settings.leaseMs = o.leaseSeconds * 1000;
  if (o.leaseSeconds <= o.replaySeconds) {
    Log("the lease (" + std::to_string(o.leaseSeconds) + " s) is not longer than a replay may take (" +
        std::to_string(o.replaySeconds) + " s): a long replay may be claimed twice");
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < o.workers; ++i) {
    workers.emplace_back([&, i] { RunWorker(pool, verifier, settings, work, i); });
  }

  httplib::Server server;
  const auto waiting = static_cast<std::size_t>(o.maxConnections > kHttpThreads ? o.maxConnections - kHttpThreads : 1);
  server.new_task_queue = [waiting] { return new CappedQueue(kHttpThreads, waiting); };
  server.set_payload_max_length(static_cast<std::size_t>(o.maxBody));
  server.set_read_timeout(5, 0);
  server.set_write_timeout(10, 0);
  // A kept-alive connection holds its thread: a few requests each, so that
  // waiting connections get their turn.
  server.set_keep_alive_timeout(1);
  server.set_keep_alive_max_count(8);
  context.pool = &pool;
  context.work = &work;
  context.maxBody = o.maxBody;
  context.submitLimit.perMinute = o.submitPerMinute;
  context.submitLimit.burst = o.submitPerMinute > 0 && o.submitPerMinute < 10 ? o.submitPerMinute : 10;
  context.readLimit.perMinute = o.readPerMinute;
  context.readLimit.burst = o.readPerMinute > 0 && o.readPerMinute < 120 ? o.readPerMinute : 120;
  context.web = !o.web.empty();
  if (context.web && !server.set_mount_point("/", o.web)) {
    std::fprintf(stderr, "zenthopulas-scores: --web %s is not a folder\n", o.web.c_str());
    work.stop = true;
  }
  for (const std::string_view own : kOwnTopNames) {
    std::error_code error;
    if (context.web && !work.stop && std::filesystem::exists(std::filesystem::path(o.web) / own, error)) {
      std::fprintf(stderr, "zenthopulas-scores: --web %s holds %.*s, which would hide the server's own /%.*s\n",
                   o.web.c_str(), static_cast<int>(own.size()), own.data(), static_cast<int>(own.size()), own.data());
      work.stop = true;
    }
  }
  AddRoutes(server, context);
  int port = o.listen.port;
  if (!work.stop) {
    if (port == 0) {
      port = server.bind_to_any_port(o.listen.host);
    } else if (!server.bind_to_port(o.listen.host, port)) {
      port = -1;
    }
    if (port <= 0) {
      std::fprintf(stderr, "zenthopulas-scores: cannot listen on %s:%d\n", o.listen.host.c_str(), o.listen.port);
      work.stop = true;
    }
  }
  int status = 1;
  if (!work.stop) {
    std::thread http([&] { server.listen_after_bind(); });
    const bool v6 = o.listen.host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d/\n", v6 ? "[" : "", o.listen.host.c_str(), v6 ? "]" : "", port);
    std::fflush(stdout);
    Log("serving, database " + url.substr(0, url.find(':')) + ", " + std::to_string(o.workers) + " workers");
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log(std::string("stopping (") + strsignal(signal) + ")");
    server.stop();
    http.join();
    status = 0;
  }
  work.stop = true;
  WakeWorkers(work);
  for (std::thread& t : workers) t.join();
  return status;
}

}  // namespace zo::scores
