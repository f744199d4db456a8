/*
 * Registers the HTTP API and pages on a cpp-httplib server. Every request first passes Admit,
 * which applies the connection cap and per-address rate limits, then its route, then
 * AddSecurityHeaders. The error handler gives a JSON message to error responses that have no body
 * yet, and the exception handler turns uncaught exceptions into logged 500s. Route handlers reach
 * the database only through WithStore, which maps StoreUnavailable and StoreFull to 503 with
 * Retry-After. A submission reads its body itself, stores a new run and wakes the workers; other
 * routes read runs, the top list and boards, and deletion needs the operator token.
 */
#include "server/routes.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include "server/connection_cap.h"
#include "server/digest.h"
#include "server/log.h"
#include "server/recording_check.h"
#include "server/request_text.h"
#include "server/www_files.h"

namespace zo::scores {

namespace {

using nlohmann::json;

// The table page loads only its own script and style; the game page also
// compiles its WebAssembly and keeps its style inline.
constexpr const char* kTablePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self';"
    " base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr const char* kGamePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline';"
    " img-src 'self' data: blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self';"
    " frame-ancestors 'none'";

// Handlers write `return Error(...)` or `return Reply(...)` from void functions, so an answer also
// ends the handler.
void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& message) {
  Reply(res, status, json{{"error", message}});
}

// An absent value becomes JSON null instead of a missing key, so clients always see every key.
template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// Milliseconds are truncated to whole seconds (1500 ms gives second 1) and printed in UTC; 32
// bytes hold the 20-character result.
std::string IsoDate(long long ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The finish time stays null while the run has none.
json RunJson(const RunInfo& run) {
  return json{{"id", run.id},
              {"state", run.state},
              {"score", OrNull(run.score)},
              {"wave", OrNull(run.wave)},
              {"board", OrNull(run.board)},
              {"reason", OrNull(run.reason)},
              {"initials", run.initials},
              {"presents", OrNull(run.presents)},
              {"submitted", IsoDate(run.submittedMs)},
              {"finished", run.finishedMs ? json(IsoDate(*run.finishedMs)) : json(nullptr)}};
}

json EntryJson(const RunInfo& run) {
  // A run without presents counts 0 of them.
  const long long presents = run.presents.value_or(0);
  return json{{"id", run.id},
              {"initials", run.initials},
              {"score", OrNull(run.score)},
              {"wave", OrNull(run.wave)},
              {"board", OrNull(run.board)},
              {"presents", presents},
              {"seconds", (presents + 30) / 60},
              {"date", IsoDate(run.finishedMs.value_or(run.submittedMs))}};
}

// Runs `use` against the store, answering 503 while the database is away or full.
template <typename Use>
void WithStore(RouteContext& context, httplib::Response& res, Use use) {
  // Only the two store exceptions are answered here; any other one reaches the exception handler
  // set in AddRoutes and becomes a 500.
  try {
    context.pool->With(use);
  } catch (const StoreUnavailable& e) {
    Log(std::string("database away: ") + e.what());
    res.set_header("Retry-After", "5");
    Error(res, 503, "the table's database is away; try again soon");
  } catch (const StoreFull& e) {
    Log(std::string("database cannot take the write: ") + e.what());
    res.set_header("Retry-After", "60");
    Error(res, 503, "the table cannot store more now");
  }
}

std::optional<long long> IdOf(const httplib::Request& req, httplib::Response& res) {
  // The route's regex already allows digits only, but ParseRunId still refuses 0 and ids of more
  // than 18 digits, which then get 404.
  const auto id = ParseRunId(req.matches[1].str());
  if (!id) Error(res, 404, "no such run");
  return id;
}

// The body is read here, as bytes whatever its declared type: cpp-httplib
// would parse a form-encoded body (curl --data-binary's type) as a form.
void Submit(RouteContext& context, const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader& reader) {
  // Initials come from the query; with a ContentReader the body is not parsed for parameters. A
  // missing parameter gives "", which is refused.
  const auto initials = ParseInitials(req.get_param_value("initials"));
  // A body left unread would be taken for the next request: such answers close the connection.
  res.set_header("Connection", "close");
  if (!initials) return Error(res, 400, "initials are 1 to 3 characters from A-Z, 0-9 and space");
  if (req.is_multipart_form_data()) return Error(res, 400, "send the recording as the body, not as a form");
  std::string body;
  bool tooLarge = false;
  const bool read = reader([&](const char* data, std::size_t size) {
    // Returning false stops the reader as soon as the running size would pass maxBody.
    tooLarge = static_cast<long long>(body.size() + size) > context.maxBody;
    if (!tooLarge) body.append(data, size);
    return !tooLarge;
  });
  // The library stops a body whose declared length is over the limit before it reaches the receiver.
  const std::string declared = req.get_header_value("Content-Length");
  const auto length = ParseRunId(declared);  // a positive decimal, as an id is
  // More than 18 digits cannot be parsed as an id, so it counts as too large. A Content-Length of
  // "0" parses to nullopt and leads to the empty-body answer.
  tooLarge = tooLarge || declared.size() > 18 || (length && *length > context.maxBody);
  if (tooLarge) return Error(res, 413, "the recording is too large");
  // A failed read that was not stopped for size means the client's body ended early or broke off.
  if (!read) return Error(res, 400, "the recording did not arrive whole");
  res.headers.erase("Connection");
  if (body.empty()) return Error(res, 400, "the request has no recording");
  NewRun run;
  run.initials = *initials;
  if (req.has_param("score")) {
    // The player's own claim is noted beside the replay's verdict, never used.
    const auto claimed = ParseRunId(req.get_param_value("score"));
    // A claimed score that is 0 or not a number is dropped without an error.
    if (claimed) run.claimedScore = *claimed;
  }
  run.recording = std::move(body);
  run.client = req.remote_addr;
  run.clientKey = AddressKey(req.remote_addr);
  // The key is the SHA-256 of the recording after CanonicalRecording, not of the raw bytes.
  run.recordingKey = Sha256Hex(CanonicalRecording(run.recording));
  WithStore(context, res, [&](Store& store) {
    const InsertResult added = store.Insert(run, context.senderLimits);
    // The sender limits are counted by the store, either per minute or by the number of runs still
    // waiting; both answer 429 with a one-minute Retry-After.
    if (added.refused != InsertRefusal::None) {
      res.set_header("Retry-After", "60");
      return Error(res, 429, added.refused == InsertRefusal::TooFast
                                 ? "too many runs from your address in the last minute; slow down"
                                 : "too many of your runs are waiting for their verdict; send more once they are judged");
    }
    // duplicateOf is nonzero when the store matched an earlier run; 409 gives that run's id, not a
    // new one.
    if (added.duplicateOf) {
      return Reply(res, 409, json{{"id", added.duplicateOf},
                                  {"state", "rejected"},
                                  {"reason", "duplicate of run " + std::to_string(added.duplicateOf)}});
    }
    res.set_header("Location", "/api/runs/" + std::to_string(added.id));
    Reply(res, 202, json{{"id", added.id}, {"state", "queued"}});
    // The workers are woken only after a new run was inserted; refused and duplicate runs return
    // before this.
    WakeWorkers(*context.work);
  });
}

void Remove(RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  // Without a configured token every DELETE gets 403, before the Authorization header is looked
  // at.
  if (context.adminToken.empty()) return Error(res, 403, "removal is off: the server has no operator token");
  const auto token = ParseBearer(req.get_header_value("Authorization"));
  // A missing header, a header without "Bearer ", or a wrong token all get the same 401.
  if (!token || !SameSecret(*token, context.adminToken)) {
    res.set_header("WWW-Authenticate", "Bearer");
    return Error(res, 401, "the operator token is missing or wrong");
  }
  const auto id = IdOf(req, res);
  if (!id) return;
  WithStore(context, res, [&](Store& store) {
    if (!store.Remove(*id)) return Error(res, 404, "no such run");
    Log("run " + std::to_string(*id) + ": removed by the operator");
    // 204 carries no body.
    res.status = 204;
  });
}

// Rate limits and the connection cap, before any route reads a body.
httplib::Server::HandlerResponse Admit(RouteContext& context, const httplib::Request& req,
                                       httplib::Response& res) {
  // The cap is checked for every method, and the connection is closed so the client does not reuse
  // it.
  if (OverConnectionCap()) {
    res.set_header("Connection", "close");
    res.set_header("Retry-After", "5");
    Error(res, 503, "too many connections; try again soon");
    return httplib::Server::HandlerResponse::Handled;
  }
  // DELETE is exempt from the rate limits; only the cap applies to it, and Remove checks the
  // token.
  if (req.method == "DELETE") return httplib::Server::HandlerResponse::Unhandled;
  // POST counts against the submit limit and every other method against the read limit, keyed by
  // the client's address.
  RateLimit& limit = req.method == "POST" ? context.submitLimit : context.readLimit;
  if (!Allow(limit, req.remote_addr)) {
    res.set_header("Retry-After", req.method == "POST" ? "60" : "5");
    Error(res, 429, "too many requests; slow down");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void AddSecurityHeaders(const httplib::Request& req, httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cross-Origin-Resource-Policy", "same-origin");
  // "/table" and paths starting "/table." get kTablePolicy; every other path, including
  // "/table-page.js", gets kGamePolicy.
  const bool table = req.path == "/table" || req.path.rfind("/table.", 0) == 0;
  res.set_header("Content-Security-Policy", table ? kTablePolicy : kGamePolicy);
  if (req.path.rfind("/api/", 0) == 0) res.set_header("Cache-Control", "no-store");
}

}  // namespace

// The handlers capture `context` by reference, so it must outlive the server.
void AddRoutes(httplib::Server& server, RouteContext& context) {
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    return Admit(context, req, res);
  });
  server.set_post_routing_handler(AddSecurityHeaders);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Bodies already set by a handler, such as Error(res, 404, ...), are kept; only empty ones are
    // filled.
    if (!res.body.empty()) return;
    const int s = res.status;
    Error(res, s, s == 404 ? "not found" : s == 413 ? "the recording is too large" : s == 400 ? "bad request" :
                  s == 405 ? "method not allowed" : "the request could not be served");
  });
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    // An exception not derived from std::exception is logged as "unknown".
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    Log("error serving " + req.method + " " + req.path + ": " + what);
    Error(res, 500, "the server failed on this request");
  });

  server.Post("/api/runs", [&](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) { Submit(context, req, res, reader); });
  server.Get(R"(/api/runs/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    const auto id = IdOf(req, res);
    if (!id) return;
    WithStore(context, res, [&](Store& store) {
      const auto run = store.Get(*id);
      if (!run) return Error(res, 404, "no such run");
      Reply(res, 200, RunJson(*run));
    });
  });
  server.Get(R"(/api/runs/(\d+)/recording)", [&](const httplib::Request& req, httplib::Response& res) {
    const auto id = IdOf(req, res);
    if (!id) return;
    WithStore(context, res, [&](Store& store) {
      // Only verified runs' recordings are served: the others may be any bytes at all.
      const auto run = store.Get(*id);
      // A run in any state but "verified", or no run at all, gets the same 404, and its recording
      // is never read.
      const auto bytes = run && run->state == "verified" ? store.Recording(*id) : std::nullopt;
      if (!bytes) return Error(res, 404, "no verified run with that id");
      res.set_content(*bytes, "text/plain; charset=us-ascii");
      res.set_header("Content-Disposition", "inline; filename=\"run-" + std::to_string(*id) + ".txt\"");
    });
  });
  server.Delete(R"(/api/runs/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    Remove(context, req, res);
  });
  server.Get("/api/top", [&](const httplib::Request& req, httplib::Response& res) {
    // A missing parameter takes the default; a present but invalid one becomes nullopt and is
    // answered with 400 below.
    const auto board = req.has_param("board") ? ParseBoard(req.get_param_value("board")) : std::string(kDefaultBoard);
    const auto limit = req.has_param("limit") ? ParseTopLimit(req.get_param_value("limit")) : kTopLimitMax;
    if (!board) return Error(res, 400, "board names are a-z, 0-9 and '-'");
    if (!limit) return Error(res, 400, "limit is 1 to " + std::to_string(kTopLimitMax));
    WithStore(context, res, [&](Store& store) {
      json entries = json::array();
      for (const RunInfo& run : store.Top(*board, *limit)) entries.push_back(EntryJson(run));
      Reply(res, 200, entries);
    });
  });
  server.Get("/api/boards", [&](const httplib::Request&, httplib::Response& res) {
    WithStore(context, res, [&](Store& store) {
      Reply(res, 200, json{{"default", kDefaultBoard}, {"boards", store.Boards()}});
    });
  });
  // Each of the server's own top names is served from the embedded files when one exists at
  // "/name"; names without a file are skipped. The lambda keeps the pointer, so the file must live
  // as long as the server.
  for (const std::string_view name : kOwnTopNames) {
    std::string path = "/";
    path += name;
    const WwwFile* file = FindWwwFile(path);
    if (!file) continue;
    server.Get(path, [file](const httplib::Request&, httplib::Response& res) {
      res.set_content(file->bytes.data(), file->bytes.size(), std::string(file->type).c_str());
    });
  }
  // Without a mounted browser build nothing else answers "/", so it redirects to the table page.
  if (!context.web) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/table"); });
  }
}

}  // namespace zo::scores
