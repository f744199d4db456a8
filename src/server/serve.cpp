/*
 * Starts the score server and, separately, puts held runs back in the queue straight in the
 * database. RunServe goes in a fixed order: it blocks the stop signals, raises the descriptor
 * limit, checks the browser folder, and binds the listener. Then it opens the database pool,
 * starts verification and fills one RouteContext that every HTTP handler reads by reference. It
 * then waits for a stop signal and stops HTTP before verification. RunRequeue opens a store of its
 * own and shares nothing with the running server.
 */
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

#include "server/client.h"
#include "server/http/http_server.h"
#include "server/http/metrics.h"
#include "server/http/routes.h"
#include "server/log.h"
#include "server/verify/verification.h"

namespace zo::scores {

namespace {

// Database connections for the requests, beside one a worker: one for each
// thread that runs the routes, which hold one only for their few statements.
constexpr int kRequestConnections = 8;

// Each connection holds a descriptor: the soft limit goes up to the hard one.
void RaiseFileLimit(int connections) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  getrlimit(RLIMIT_NOFILE, &files);
  // Re-reading the limit catches a setrlimit that failed; 64 descriptors are kept spare, so a soft
  // limit of 1024 with 1000 connections (needing 1064) is logged.
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < static_cast<rlim_t>(connections) + 64) {
    Log("only " + std::to_string(files.rlim_cur) + " file descriptors for " + std::to_string(connections) +
        " connections: raise the limit (LimitNOFILE=) or lower --max-connections");
  }
}

// The browser build's folder exists and hides none of the server's own paths.
bool WebFolderFits(const std::string& web) {
  // No --web means no browser build is served, so there is nothing to check.
  if (web.empty()) return true;
  std::error_code error;
  if (!std::filesystem::is_directory(web, error)) {
    std::fprintf(stderr, "zenthopulas-scores: --web %s is not a folder\n", web.c_str());
    return false;
  }
  // A file or folder of one of these names inside the web folder would take that path from the
  // server's own routes, so it is refused.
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
  // The stat gives the mode bits checked below; failing either call refuses the file.
  if (stat(path.c_str(), &st) != 0 || !ReadWholeFile(path, token, error)) {
    std::fprintf(stderr, "zenthopulas-scores: cannot read the operator token file %s\n", path.c_str());
    return false;
  }
  if (st.st_mode & S_IROTH) {
    std::fprintf(stderr, "zenthopulas-scores: the operator token file %s can be read by anyone; chmod o-r it\n",
                 path.c_str());
    return false;
  }
  // Whoever may write it may set the token, and so remove any run.
  if (st.st_mode & (S_IWOTH | S_IWGRP)) {
    std::fprintf(stderr, "zenthopulas-scores: the operator token file %s can be changed by others; chmod go-w it\n",
                 path.c_str());
    return false;
  }
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
  // The length counts after trimming; any space, tab or line break left inside refuses the token.
  if (token.size() < 16 || token.find_first_of(" \t\r\n") != std::string::npos) {
    std::fprintf(stderr, "zenthopulas-scores: the operator token must be one word of 16 characters or more\n");
    return false;
  }
  return true;
}

}  // namespace

int RunServe(const ServeOptions& o) {
  // The returned set is the one sigwait waits on at the end; it is taken before anything else is
  // started here.
  sigset_t stopSignals = BlockStopSignals();
  SetLogJson(o.logJson);
  RaiseFileLimit(o.maxConnections);
  if (!WebFolderFits(o.web)) return 1;
  HttpSettings httpSettings;
  httpSettings.listen = o.listen;
  httpSettings.maxConnections = o.maxConnections;
  httpSettings.maxPerAddress = o.maxPerAddress;
  httpSettings.maxBodyMemory = o.maxBodyMemory;
  httpSettings.requestSeconds = o.requestSeconds;
  // One handler thread for each request connection, so each thread running the routes can hold a
  // connection.
  httpSettings.handlerThreads = kRequestConnections;
  httpSettings.trustedProxies = o.trustedProxies;
  std::string listenError;
  // Before anything slow, so that a port in use is the first thing said.
  const auto http = ListenHttp(httpSettings, listenError);
  if (!http) {
    std::fprintf(stderr, "zenthopulas-scores: %s\n", listenError.c_str());
    return 1;
  }
  const auto url = DatabaseUrl(o);
  if (!url) return 1;
  RouteContext context;
  // With no token file, adminToken stays empty.
  if (!o.adminTokenFile.empty() && !ReadToken(o.adminTokenFile, context.adminToken)) return 1;
  const auto pool = OpenPool(*url, PoolLimit(o, kRequestConnections));
  if (!pool) return 1;
  WorkSignal work;
  Verification verification;
  if (!verification.Start(o, *pool, work)) return 1;
  const QueueWatch watch(*pool, o.queueWarnSeconds);

  context.pool = pool.get();
  context.work = &work;
  context.maxBody = o.maxBody;
  // Every write (POST, DELETE, ...) counts against the submission limit.
  context.submitLimit.perMinute = o.submitPerMinute;
  context.senderLimits.perMinute = static_cast<int>(o.submitPerMinute);
  context.senderLimits.queued = o.maxQueued;
  // The burst is the per-minute rate when that is between 1 and 9, else 10: 4 per minute gives 4,
  // 30 gives 10, 0 gives 10.
  context.submitLimit.burst = o.submitPerMinute > 0 && o.submitPerMinute < 10 ? o.submitPerMinute : 10;
  context.readLimit.perMinute = o.readPerMinute;
  // Same rule with a cap of 120: 50 gives 50, 500 gives 120.
  context.readLimit.burst = o.readPerMinute > 0 && o.readPerMinute < 120 ? o.readPerMinute : 120;
  context.web = o.web;
  context.metricsAllow = o.metricsAllow;
  // With no allow list given, metrics are open only to loopback, IPv4 and IPv6.
  if (context.metricsAllow.empty()) context.metricsAllow = {*ParseCidr("127.0.0.0/8"), *ParseCidr("::1")};
  context.sandboxMode = verification.SandboxMode();
  context.sandboxProblem = verification.SandboxProblem();
  context.queueWarnSeconds = o.queueWarnSeconds;
  HttpHandlers handlers;
  // The handlers hold `context` by reference; it stays alive because StopHttp runs before this
  // function returns.
  handlers.admit = [&context](HttpRequest& head, HttpResponse& refusal) {
    return AdmitRequest(context, head, refusal);
  };
  handlers.answer = [&context](HttpRequest& request, HttpResponse& response) {
    AnswerRequest(context, request, response);
  };
  handlers.refuse = RefuseRequest;
  handlers.finish = FinishAnswer;
  int status = 1;
  // When work.stop is already set, HTTP never starts, the status stays 1 and verification is still
  // stopped.
  if (!work.stop) {
    StartHttp(*http, std::move(handlers));
    const bool v6 = o.listen.host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d/\n", v6 ? "[" : "", o.listen.host.c_str(), v6 ? "]" : "",
                HttpPort(*http));
    std::fflush(stdout);
    // Only the scheme before the first colon is logged, e.g. "sqlite" or "postgresql", never the
    // rest of the URL.
    Log("serving, database " + url->substr(0, url->find(':')) + ", " + std::to_string(o.workers) + " workers, " +
        std::to_string(pool->Limit()) + " database connections at most");
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log(std::string("stopping (") + strsignal(signal) + ")");
    StopHttp(*http);
    status = 0;
  }
  verification.Stop();
  return status;
}

int RunRequeue(const RequeueOptions& o) {
  try {
    const long long count = OpenStore(o.db)->Requeue(o.id);
    std::printf("%lld held run%s back in the queue\n", count, count == 1 ? "" : "s");
    // The exit status is 0 when any run was requeued or no id was given; it is 1 when a named run
    // was not requeued.
    return count > 0 || !o.id ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zenthopulas-scores: cannot requeue: %s\n", e.what());
    return 1;
  }
}

}  // namespace zo::scores
