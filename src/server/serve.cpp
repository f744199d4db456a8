#include "server/serve.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "server/http_server.h"
#include "server/client.h"
#include "server/data_folder.h"
#include "server/log.h"
#include "server/routes.h"
#include "server/sandbox_host.h"
#include "server/worker.h"

namespace zo::scores {

namespace {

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
    verifier.sandbox.limits = limits;
    Log("replays run under resource limits alone (--sandbox rlimits)");
  } else {
    std::string note;
    verifier.sandbox = PrepareSandbox(limits, {probe, "--version"}, note, OwnProgram());
    Log(note);
    if (o.sandbox == "bwrap" && !verifier.sandbox.bubblewrap) {
      std::fprintf(stderr, "zenthopulas-scores: --sandbox bwrap, and bubblewrap cannot run here\n");
      return false;
    }
  }
  for (int variant = 0; variant < 2; ++variant) {
    if (paths[variant].empty()) {
      Log(std::string("no runner for fixedScaleDisplay ") + std::to_string(variant) +
          ": such recordings are rejected as of an unknown version");
      continue;
    }
    char dir[] = "/tmp/zenthopulas-scores-version-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const SandboxResult asked = RunSandboxed(verifier.sandbox, {paths[variant], "--version"}, dir);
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

// Each connection holds a descriptor: the soft limit goes up to the hard one.
void RaiseFileLimit(int connections) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < static_cast<rlim_t>(connections) + 64) {
    Log("only " + std::to_string(files.rlim_cur) + " file descriptors for " + std::to_string(connections) +
        " connections: raise the limit (LimitNOFILE=) or lower --max-connections");
  }
}

// The browser build's folder exists and hides none of the server's own paths.
bool WebFolderFits(const std::string& web) {
  if (web.empty()) return true;
  std::error_code error;
  if (!std::filesystem::is_directory(web, error)) {
    std::fprintf(stderr, "zenthopulas-scores: --web %s is not a folder\n", web.c_str());
    return false;
  }
  for (const std::string_view own : kOwnTopNames) {
    if (std::filesystem::exists(std::filesystem::path(web) / own, error)) {
      std::fprintf(stderr, "zenthopulas-scores: --web %s holds %.*s, which would hide the server's own /%.*s\n",
                   web.c_str(), static_cast<int>(own.size()), own.data(), static_cast<int>(own.size()), own.data());
      return false;
    }
  }
  return true;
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
  SetLogJson(o.logJson);
  RaiseFileLimit(o.maxConnections);
  if (!WebFolderFits(o.web)) return 1;
  HttpSettings httpSettings;
  httpSettings.listen = o.listen;
  httpSettings.maxConnections = o.maxConnections;
  httpSettings.requestSeconds = o.requestSeconds;
  httpSettings.trustedProxies = o.trustedProxies;
  std::string listenError;
  // Before anything slow, so that a port in use is the first thing said.
  const auto http = ListenHttp(httpSettings, listenError);
  if (!http) {
    std::fprintf(stderr, "zenthopulas-scores: %s\n", listenError.c_str());
    return 1;
  }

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

  context.pool = &pool;
  context.work = &work;
  context.maxBody = o.maxBody;
  // Every write (POST, DELETE, ...) counts against the submission limit.
  context.submitLimit.perMinute = o.submitPerMinute;
  context.submitLimit.burst = o.submitPerMinute > 0 && o.submitPerMinute < 10 ? o.submitPerMinute : 10;
  context.readLimit.perMinute = o.readPerMinute;
  context.readLimit.burst = o.readPerMinute > 0 && o.readPerMinute < 120 ? o.readPerMinute : 120;
  context.web = o.web;
  HttpHandlers handlers;
  handlers.admit = [&context](HttpRequest& head, HttpResponse& refusal) {
    return AdmitRequest(context, head, refusal);
  };
  handlers.answer = [&context](HttpRequest& request, HttpResponse& response) {
    AnswerRequest(context, request, response);
  };
  handlers.refuse = RefuseRequest;
  handlers.finish = FinishAnswer;
  int status = 1;
  if (!work.stop) {
    StartHttp(*http, std::move(handlers));
    const bool v6 = o.listen.host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d/\n", v6 ? "[" : "", o.listen.host.c_str(), v6 ? "]" : "",
                HttpPort(*http));
    std::fflush(stdout);
    Log("serving, database " + url.substr(0, url.find(':')) + ", " + std::to_string(o.workers) + " workers");
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log(std::string("stopping (") + strsignal(signal) + ")");
    StopHttp(*http);
    status = 0;
  }
  work.stop = true;
  WakeWorkers(work);
  for (std::thread& t : workers) t.join();
  return status;
}

}  // namespace zo::scores
