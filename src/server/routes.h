#pragma once
// The HTTP interface: the API under /api, the table page at /table and the
// browser build (when given) at /.
#include <httplib.h>

#include <string>

#include "server/rate_limit.h"
#include "server/store_pool.h"
#include "server/worker.h"

namespace zo::scores {

struct RouteContext {
  StorePool* pool = nullptr;
  WorkSignal* work = nullptr;
  RateLimit submitLimit;
  RateLimit readLimit;
  long long maxBody = 0;
  std::string adminToken;  // empty: removal is off
  bool web = false;        // a browser build is mounted at /
};

void AddRoutes(httplib::Server& server, RouteContext& context);

}  // namespace zo::scores
