#pragma once
// The HTTP interface: the API under /api, the table page at /table and the
// browser build (when given) at /.
#include <httplib.h>

#include <array>
#include <string>
#include <string_view>

#include "server/rate_limit.h"
#include "server/store_pool.h"
#include "server/worker.h"

namespace zo::scores {

struct RouteContext {
  StorePool* pool = nullptr;
  WorkSignal* work = nullptr;
  RateLimit submitLimit;
  RateLimit readLimit;
  SubmitLimits senderLimits;  // counted in the database
  long long maxBody = 0;
  std::string adminToken;  // empty: removal is off
  bool web = false;        // a browser build is mounted at /
};

// The first path segments the server answers itself. A mounted browser
// build's files are looked up before any route, so one of these names in
// that folder would hide the server's own answer.
inline constexpr std::array<std::string_view, 4> kOwnTopNames = {"api", "table", "table-page.js", "table-page.css"};

void AddRoutes(httplib::Server& server, RouteContext& context);

}  // namespace zo::scores
