/*
 * Declares the command line: the usage text, one options struct per verb with its defaults, and
 * ParseScoresCommand, which fills a ScoresCommand. Serve and work share ServeOptions. The parser
 * checks each value's range as it sets it, and the ranges noted here are the ones it enforces.
 */
#pragma once
// The command line of zenthopulas-scores.
#include <optional>
#include <string>
#include <vector>

#include "server/http/client_address.h"
#include "server/http/request_text.h"

namespace zo::scores {

// The defaults are written out here as text, apart from the structs below, so a changed default
// must be changed in both. For example, --max-body's 4194304 is 4 << 20.
inline constexpr const char* kScoresUsage =
    "usage: zenthopulas-scores serve [--listen HOST:PORT] [--db URL] [--workers N] [options]\n"
    "       zenthopulas-scores work [--db URL] [--workers N] [options]\n"
    "       zenthopulas-scores backup --db sqlite:PATH FILE\n"
    "       zenthopulas-scores submit FILE --server URL --initials ABC [--timeout SECONDS]\n"
    "       zenthopulas-scores remove ID --server URL --admin-token-file PATH\n"
    "       zenthopulas-scores requeue --db URL [ID]\n"
    "       zenthopulas-scores --help | --version\n"
    "serve: keeps the score table, verifies each recording sent to it by replaying it\n"
    "  --listen HOST:PORT      where to serve (default 127.0.0.1:8088; port 0: any free one)\n"
    "  --db URL                sqlite:PATH or postgresql://... (default: an SQLite file in the\n"
    "                          data folder, $XDG_DATA_HOME/zenthopulas-scores/scores.sqlite)\n"
    "  --workers N             verification workers (default 2; 0: none here)\n"
    "  --db-connections N      database connections open at once (default: workers + 9)\n"
    "  --web DIR               the browser build to serve at / (default: none)\n"
    "  --admin-token-file PATH the operator's token for DELETE /api/runs/ID (default: removal off)\n"
    "  --runner-fixed PATH     the runner for fixedScaleDisplay 1 recordings\n"
    "  --runner-scaled PATH    the runner for fixedScaleDisplay 0 recordings\n"
    "                          (default: zenthopulas-sim-fixed / -scaled, or zenthopulas-sim for\n"
    "                          this build's own variant, next to this program)\n"
    "  --max-body BYTES        the largest recording taken (default 4194304)\n"
    "  --max-connections N     connections open at once; past it a new one gets 503 (default 1024)\n"
    "  --max-per-address N     connections open at once from one address or IPv6 /64; past it a\n"
    "                          new one gets 429; a --trusted-proxy is not counted (default 64)\n"
    "  --max-body-memory BYTES request bodies held at once, by their declared lengths; past it a\n"
    "                          new one gets 503 (default 67108864)\n"
    "  --request-timeout S     a request's header and body arrive within S seconds (default 30)\n"
    "  --trusted-proxy CIDR    a reverse proxy whose X-Forwarded-For names the client (repeatable;\n"
    "                          default: none, every client is the connection's own address)\n"
    "  --log-format text|json  the log's lines as text (default) or one JSON object each\n"
    "  --submit-rate N         submissions per minute and address (default 6; 0: no limit),\n"
    "                          counted in the database: shared by every server using it\n"
    "  --max-queued N          runs of one address waiting for their verdict (default 20; 0: no limit)\n"
    "  --read-rate N           other requests per minute and address (default 1200; 0: no limit)\n"
    "  --lease SECONDS         a claim not renewed by then goes back to the queue (default 30;\n"
    "                          renewed every third of it while its replay runs)\n"
    "  --replay-seconds S      the most wall and CPU time of one replay; each gets less by its\n"
    "                          length (default 120)\n"
    "  --present-cap N         the longest recording replayed, in presents (default 432000)\n"
    "  --sandbox bwrap|rlimits a sandbox host in bubblewrap, and no replay while it cannot run\n"
    "                          (bwrap, the default; auto is the same); or resource limits and the\n"
    "                          system-call filter alone, no bubblewrap (rlimits)\n"
    "  --temp DIR              where replays get their temporary folders (default $TMPDIR or /tmp)\n"
    "  --fault-tries N         faults of the server on one run before it is held for the\n"
    "                          operator (default 8)\n"
    "  --fault-wait SECONDS    the wait after a run's first fault, doubled after each (default 10)\n"
    "  --stop-grace SECONDS    on SIGTERM, how long replays under way may take to finish before\n"
    "                          their runs go back to the queue (default 10)\n"
    "  --keep-rejected-days N  rejected runs' recordings are removed after N days (default 7)\n"
    "  --metrics-allow CIDR    who may read /metrics (repeatable; default 127.0.0.0/8 and ::1)\n"
    "  --queue-warn SECONDS    say so in the log and /healthz when the oldest queued run has\n"
    "                          waited longer (default 300; 0: never)\n"
    "work: only verifies queued runs, with no HTTP listener; takes serve's --db, --workers,\n"
    "  --db-connections (default: workers + 1), --runner-*, --lease, --replay-seconds,\n"
    "  --present-cap, --sandbox, --temp, --fault-tries, --fault-wait, --stop-grace,\n"
    "  --keep-rejected-days, --queue-warn and --log-format\n"
    "backup: copies an SQLite table to FILE while servers use it (PostgreSQL: pg_dump)\n"
    "submit: sends a recording, waits for the verdict and prints it; status 0 only when verified\n"
    "remove: takes a run off the table (the operator's token as a bearer token)\n"
    "requeue: puts held runs (all, or the one ID) back in the queue\n";

struct ServeOptions {
  // --listen replaces both host and port.
  HostPort listen{"127.0.0.1", 8088};
  std::string db;  // empty: the data folder's SQLite file
  // --workers takes 0 to 256 for serve, 1 to 256 for work.
  int workers = 2;
  // --queue-warn takes 0 to 2592000 seconds, which is 86400 × 30.
  long long queueWarnSeconds = 300;  // 0: no warning
  int dbConnections = 0;  // 0: one a worker, one for the heartbeat, and a few for requests
  std::string web;
  std::string adminTokenFile;
  std::string runnerFixed;
  std::string runnerScaled;
  // 4 << 20 = 4194304 bytes. --max-body takes 1024 to 2^30, and parsing fails when this exceeds
  // maxBodyMemory.
  long long maxBody = 4 << 20;
  int maxConnections = 1024;
  int maxPerAddress = 64;
  // 64 << 20 = 67108864 bytes, from 1024 to 2^40, and never less than maxBody.
  long long maxBodyMemory = 64LL << 20;
  // 1 to 3600 seconds.
  int requestSeconds = 30;
  // Each --trusted-proxy appends one network.
  std::vector<Cidr> trustedProxies;
  std::vector<Cidr> metricsAllow;  // empty: loopback
  bool logJson = false;
  // A whole number from 0 to 1000000, kept as double; the usage gives 0 as no limit.
  double submitPerMinute = 6;
  double readPerMinute = 1200;
  // 1 to 86400 seconds.
  long long leaseSeconds = 30;
  // 1 to 86400 seconds.
  int replaySeconds = 120;
  // 1 to 2^40 presents.
  long long presentCap = 432000;
  // --sandbox accepts only "auto", "bwrap" or "rlimits".
  std::string sandbox = "bwrap";  // "auto", an older name, is the same
  // This stays empty unless --temp is given, since the parser refuses an empty value.
  std::string temp;
  // 0 to 1000000 runs; the usage gives 0 as no limit.
  int maxQueued = 20;
  // 1 to 1000 faults.
  int faultTries = 8;
  // 1 to 86400 seconds.
  long long faultWaitSeconds = 10;
  // 0 to 3600 seconds.
  int stopGraceSeconds = 10;
  // 0 to 36500 days.
  int keepRejectedDays = 7;
};

struct SubmitOptions {
  std::string file;
  ServerUrl server;
  // Stored as ParseInitials returned it, after ASCII letters were raised to upper case.
  std::string initials;
  // --timeout takes 1 to 86400 seconds.
  int timeoutSeconds = 600;
};

struct RemoveOptions {
  // Set from the one plain argument by ParseRunId; parsing fails without it.
  long long id = 0;
  ServerUrl server;
  std::string adminTokenFile;
};

struct BackupOptions {
  std::string db;
  std::string file;
};

struct RequeueOptions {
  std::string db;
  std::optional<long long> id;  // none: every held run
};

// Only the struct matching `kind` is filled, and `serve` serves both Serve and Work. kind starts
// as Help.
struct ScoresCommand {
  enum class Kind { Help, Version, Serve, Work, Backup, Submit, Remove, Requeue } kind = Kind::Help;
  ServeOptions serve;  // serve and work
  BackupOptions backup;
  SubmitOptions submit;
  RemoveOptions remove;
  RequeueOptions requeue;
};

// Empty optional on a bad command line; error then says why.
std::optional<ScoresCommand> ParseScoresCommand(const std::vector<std::string>& args, std::string& error);

}  // namespace zo::scores
