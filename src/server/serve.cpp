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
#include "server/log.h"
#include "server/metrics.h"
#include "server/routes.h"
#include "server/verification.h"

namespace zo::scores {

namespace {

constexpr int kHttpThreads = 128;  // each serves one connection at a time
// Database connections for the requests, beside one a worker: requests
// hold one only for their few statements.
constexpr int kRequestConnections = 8;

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
  // Whoever may write it may set the token, and so remove any run.
  if (st.st_mode & (S_IWOTH | S_IWGRP)) {
    std::fprintf(stderr, "zenthopulas-scores: the operator token file %s can be changed by others; chmod go-w it\n",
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
  sigset_t stopSignals = BlockStopSignals();
  const auto url = DatabaseUrl(o);
  if (!url) return 1;
  RouteContext context;
  if (!o.adminTokenFile.empty() && !ReadToken(o.adminTokenFile, context.adminToken)) return 1;
  const auto pool = OpenPool(*url, PoolLimit(o, kRequestConnections));
  if (!pool) return 1;
  WorkSignal work;
  Verification verification;
  if (!verification.Start(o, *pool, work)) return 1;
  const QueueWatch watch(*pool, o.queueWarnSeconds);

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
  context.pool = pool.get();
  context.work = &work;
  context.maxBody = o.maxBody;
  context.submitLimit.perMinute = o.submitPerMinute;
  context.senderLimits.perMinute = static_cast<int>(o.submitPerMinute);
  context.senderLimits.queued = o.maxQueued;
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
    Log("serving, database " + url->substr(0, url->find(':')) + ", " + std::to_string(o.workers) + " workers, " +
        std::to_string(pool->Limit()) + " database connections at most");
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log(std::string("stopping (") + strsignal(signal) + ")");
    server.stop();
    http.join();
    status = 0;
  }
  verification.Stop();
  return status;
}

int RunRequeue(const RequeueOptions& o) {
  try {
    const long long count = OpenStore(o.db)->Requeue(o.id);
    std::printf("%lld held run%s back in the queue\n", count, count == 1 ? "" : "s");
    return count > 0 || !o.id ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zenthopulas-scores: cannot requeue: %s\n", e.what());
    return 1;
  }
}

}  // namespace zo::scores
