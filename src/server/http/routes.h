#pragma once
// The HTTP interface: the API under /api, the table page at /table and the
// browser build (when given) at /. The routes work on plain request and
// answer records (http_message.h); the HTTP layer (http_server.h) reads and
// writes them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/client_address.h"
#include "server/http/http_message.h"
#include "server/http/rate_limit.h"
#include "server/store/store_pool.h"
#include "server/verify/worker.h"

namespace zo::scores {

struct RouteContext {
  StorePool* pool = nullptr;
  WorkSignal* work = nullptr;
  RateLimit submitLimit;  // every write: POST, DELETE, ...
  RateLimit readLimit;
  SubmitLimits senderLimits;  // counted in the database
  long long maxBody = 0;
  std::string adminToken;  // empty: removal is off
  std::string web;         // the browser build's folder served at /; empty: none
  std::vector<Cidr> metricsAllow;  // who may read /metrics
  std::string sandboxMode;         // for /metrics (Verification::SandboxMode)
  std::string sandboxProblem;      // for /healthz; empty: ready
  long long queueWarnSeconds = 0;  // /healthz says so past it; 0: never
};

// The first path segments the server answers itself. A mounted browser
// build's files are looked up before any route, so one of these names in
// that folder would hide the server's own answer.
inline constexpr std::array<std::string_view, 7> kOwnTopNames = {
    "api", "table", "table-page.js", "table-send.js", "table-page.css", "healthz", "metrics"};

// Decided from the request's header alone, before any of its body is read:
// the most body bytes its route takes, or no value when `refusal` is the
// answer already (the body is then never read).
std::optional<long long> AdmitRequest(RouteContext& context, HttpRequest& head, HttpResponse& refusal);
// The answer to a whole request that was admitted.
void AnswerRequest(RouteContext& context, HttpRequest& request, HttpResponse& response);
// An answer for a fault the HTTP layer found itself (400, 408, 413, 431, 503...).
void RefuseRequest(int status, HttpResponse& response);
// What every answer carries; called last on each.
void FinishAnswer(const HttpRequest& request, HttpResponse& response);

}  // namespace zo::scores
