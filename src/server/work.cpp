/*
 * Runs the workers without HTTP: opens the pool, starts Verification and the queue watch, waits in
 * sigwait for a stop signal, then stops the workers and returns 0; any failed setup step returns
 * 1.
 */
#include "server/work.h"

#include <cstring>

#include "server/http/metrics.h"
#include "server/log.h"
#include "server/verify/verification.h"

namespace zo::scores {

int RunWork(const ServeOptions& o) {
  sigset_t stopSignals = BlockStopSignals();
  SetLogJson(o.logJson);
  const auto url = DatabaseUrl(o);
  if (!url) return 1;
  const auto pool = OpenPool(*url, PoolLimit(o, 0));
  if (!pool) return 1;
  WorkSignal work;
  Verification verification;
  if (!verification.Start(o, *pool, work)) return 1;
  const QueueWatch watch(*pool, o.queueWarnSeconds);
  // Only the URL's scheme, the text before its first ':', goes in the log.
  Log("verifying, database " + url->substr(0, url->find(':')) + ", " + std::to_string(o.workers) + " workers, " +
      std::to_string(pool->Limit()) + " database connections at most, no HTTP");
  int signal = 0;
  sigwait(&stopSignals, &signal);
  Log(std::string("stopping (") + strsignal(signal) + ")");
  verification.Stop();
  return 0;
}

}  // namespace zo::scores
