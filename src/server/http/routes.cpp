/*
 * Turns HTTP requests into answers from the score store, in three calls the HTTP layer makes in
 * order. AdmitRequest judges the header alone: the rate limit, the content encoding, the origin,
 * the route and the body size. AnswerRequest serves a file of the browser build if one fits, or
 * else runs the handler of the first route whose method and pattern fit. FinishAnswer counts the
 * answer and adds the headers every answer shares. The handlers share the RouteContext: its store
 * pool, work signal, limits and the operator token. Each handler reaches the store through
 * WithStore, which turns a database outage into a 503.
 */
#include "server/http/routes.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <ctime>

#include "server/http/metrics.h"
#include "server/http/request_text.h"
#include "server/http/www_files.h"
#include "server/log.h"
#include "server/verify/digest.h"
#include "server/verify/recording_check.h"

namespace zo::scores {

namespace {

using nlohmann::json;

// The table page loads only its own script and style; the game page also
// compiles its WebAssembly and keeps its style inline.
constexpr const char* kTablePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self';"
    " base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// This policy goes on every answer that is not a table page, and that includes the API's JSON
// answers.
constexpr const char* kGamePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline';"
    " img-src 'self' data: blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self';"
    " frame-ancestors 'none'";

// How long a proxy or browser may keep the table's answers.
constexpr const char* kTableCaching = "public, max-age=5";

void Reply(HttpResponse& res, int status, const json& body) {
  res.status = status;
  // Text stored before it was kept to plain characters may hold bytes that are not UTF-8.
  res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  SetHeader(res, "Content-Type", "application/json");
}

void Error(HttpResponse& res, int status, const std::string& message) { Reply(res, status, json{{"error", message}}); }

template <typename T>
json OrNull(const std::optional<T>& value) {
  // An empty optional still writes its key, with the value null, so a client always sees the same
  // set of keys.
  return value ? json(*value) : json(nullptr);
}

std::string IsoDate(long long ms) {
  // Milliseconds are cut to whole seconds in UTC: 1500 ms gives 1970-01-01T00:00:01Z, and the 20
  // characters fit the 32-byte buffer.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

json RunJson(const RunInfo& run) {
  return json{{"id", run.id},
              {"state", run.state},
              {"score", OrNull(run.score)},
              {"wave", OrNull(run.wave)},
              {"board", OrNull(run.board)},
              {"reason", OrNull(run.reason)},
              {"initials", run.initials},
              {"presents", OrNull(run.presents)},
              {"start", OrNull(run.start)},
              {"submitted", IsoDate(run.submittedMs)},
              {"finished", run.finishedMs ? json(IsoDate(*run.finishedMs)) : json(nullptr)}};
}

json EntryJson(const RunInfo& run) {
  // A run with no presents counts as 0. The seconds round to the nearest whole: 90 presents give
  // (90+30)/60 = 2, and 89 give 1. The date is the finish time, or the submission time if the run
  // has no finish time.
  const long long presents = run.presents.value_or(0);
  return json{{"id", run.id},
              {"initials", run.initials},
              {"score", OrNull(run.score)},
              {"wave", OrNull(run.wave)},
              {"board", OrNull(run.board)},
              {"presents", presents},
              {"start", OrNull(run.start)},
              {"seconds", (presents + 30) / 60},
              {"date", IsoDate(run.finishedMs.value_or(run.submittedMs))}};
}

// Runs `use` against the store, answering 503 while the database is away or full.
template <typename Use>
void WithStore(RouteContext& context, HttpResponse& res, Use use) {
  // Only these two store errors become 503s here, with Retry-After set to 5 or 60 seconds. Any
  // other exception reaches AnswerRequest's catch and becomes a 500.
  try {
    context.pool->With(use);
  } catch (const StoreUnavailable& e) {
    Log(std::string("database away: ") + e.what());
    SetHeader(res, "Retry-After", "5");
    Error(res, 503, "the table's database is away; try again soon");
  } catch (const StoreFull& e) {
    Log(std::string("database cannot take the write: ") + e.what());
    SetHeader(res, "Retry-After", "60");
    Error(res, 503, "the table cannot store more now");
  }
}

std::optional<long long> IdOf(const HttpRequest& req, HttpResponse& res) {
  // A null result means the 404 is already written, so the caller only has to return.
  const auto id = req.matches.empty() ? std::nullopt : ParseRunId(req.matches[0]);
  if (!id) Error(res, 404, "no such run");
  return id;
}

// A table answer anyone may keep a few seconds: tagged by its bytes, and
// 304 to a client that holds them already.
void CacheableReply(const HttpRequest& req, HttpResponse& res, const json& body) {
  // The tag is the first 24 hex digits of the SHA-256 of the body as sent, so the same entries
  // give the same tag. On a match the status becomes 304 and the body is emptied, but the ETag and
  // Cache-Control headers stay.
  Reply(res, 200, body);
  // Built by appending: GCC 12 at -O3 misreads a literal added to a temporary string.
  std::string tag = "\"";
  tag += Sha256Hex(res.body).substr(0, 24);
  tag += '"';
  SetHeader(res, "Cache-Control", kTableCaching);
  SetHeader(res, "ETag", tag);
  const std::string* held = FindHeader(req.headers, "If-None-Match");
  if (held && EntityTagMatches(*held, tag)) {
    res.status = 304;
    res.body.clear();
  }
}

void Submit(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  // Initials are checked first, so a request with bad initials is refused before its body is
  // looked at.
  const auto initials = ParseInitials(QueryValue(req, "initials").value_or(""));
  if (!initials) return Error(res, 400, "initials are 1 to 3 characters from A-Z, 0-9 and space");
  const std::string* type = FindHeader(req.headers, "Content-Type");
  if (type && type->rfind("multipart/form-data", 0) == 0) {
    return Error(res, 400, "send the recording as the body, not as a form");
  }
  if (req.body.empty()) return Error(res, 400, "the request has no recording");
  NewRun run;
  run.initials = *initials;
  // The player's own claim is noted beside the replay's verdict, never used.
  if (const auto claimed = ParseRunId(QueryValue(req, "score").value_or(""))) run.claimedScore = *claimed;
  // The body moves into the run, so req.body is empty from here on.
  run.recording = std::move(req.body);
  run.client = req.client;
  run.clientKey = AddressKey(req.client);
  // The key hashes the canonical text. Two recordings that differ only in spacing, comments or
  // blank lines share a key, so the second is found as a duplicate.
  run.recordingKey = Sha256Hex(CanonicalRecording(run.recording));
  WithStore(context, res, [&](Store& store) {
    const InsertResult added = store.Insert(run, context.senderLimits);
    // Both refusals ask the client to wait 60 seconds; only the message tells them apart.
    if (added.refused != InsertRefusal::None) {
      SetHeader(res, "Retry-After", "60");
      return Error(res, 429, added.refused == InsertRefusal::TooFast
                                 ? "too many runs from your address in the last minute; slow down"
                                 : "too many of your runs are waiting for their verdict; send more once they are judged");
    }
    if (added.duplicateOf) {
      // A copy of a copy is a copy of the first.
      const auto earlier = store.Get(added.duplicateOf);
      // Say run 7 was rejected as a copy of run 3, and a new run matches run 7. The answer carries
      // id 7, but its reason keeps the one naming run 3.
      const bool copy = earlier && earlier->reason && earlier->reason->starts_with(kCopyOf);
      return Reply(res, 409, json{{"id", added.duplicateOf},
                                  {"state", "rejected"},
                                  {"reason", copy ? *earlier->reason : CopyReason(added.duplicateOf)}});
    }
    SetHeader(res, "Location", "/api/runs/" + std::to_string(added.id));
    Reply(res, 202, json{{"id", added.id}, {"state", "queued"}});
    // Workers are woken only after a new run has been queued, not after a refusal or a duplicate.
    WakeWorkers(*context.work);
  });
}

void Remove(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  // The empty-token case is settled first, so no bearer token, not even an empty one, is ever
  // compared against an empty operator token.
  if (context.adminToken.empty()) return Error(res, 403, "removal is off: the server has no operator token");
  const std::string* authorization = FindHeader(req.headers, "Authorization");
  const auto token = ParseBearer(authorization ? *authorization : "");
  if (!token || !SameSecret(*token, context.adminToken)) {
    SetHeader(res, "WWW-Authenticate", "Bearer");
    return Error(res, 401, "the operator token is missing or wrong");
  }
  const auto id = IdOf(req, res);
  if (!id) return;
  WithStore(context, res, [&](Store& store) {
    if (!store.Remove(*id)) return Error(res, 404, "no such run");
    Log("run " + std::to_string(*id) + ": removed by the operator");
    // A 204 carries no body, so no JSON is written here.
    res.status = 204;
  });
}

void GetRun(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  const auto id = IdOf(req, res);
  if (!id) return;
  WithStore(context, res, [&](Store& store) {
    const auto run = store.Get(*id);
    if (!run) return Error(res, 404, "no such run");
    Reply(res, 200, RunJson(*run));
  });
}

// Whole, or one range of it: a request for several ranges gets the whole.
void GetRecording(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  const auto id = IdOf(req, res);
  if (!id) return;
  WithStore(context, res, [&](Store& store) {
    // Only verified runs' recordings are served: the others may be any bytes at all.
    const auto run = store.Get(*id);
    // A run that is missing, queued or rejected gives the same 404 as an id that does not exist.
    auto bytes = run && run->state == "verified" ? store.Recording(*id) : std::nullopt;
    if (!bytes) return Error(res, 404, "no verified run with that id");
    const long long size = static_cast<long long>(bytes->size());
    const std::string* asked = FindHeader(req.headers, "Range");
    // A missing Range header gives an empty string, which ParseByteRange reads against the
    // recording's size.
    const ByteRange range = ParseByteRange(asked ? *asked : "", size);
    SetHeader(res, "Accept-Ranges", "bytes");
    SetHeader(res, "Content-Disposition", "inline; filename=\"run-" + std::to_string(*id) + ".txt\"");
    if (range.unsatisfiable) {
      SetHeader(res, "Content-Range", "bytes */" + std::to_string(size));
      return Error(res, 416, "the range is outside the recording");
    }
    res.status = 200;
    res.body = std::move(*bytes);
    if (!range.whole) {
      res.status = 206;
      // The last byte is inclusive: "bytes=0-99" keeps 100 bytes, and the Content-Range header
      // then reads "bytes 0-99/size".
      res.body = res.body.substr(static_cast<std::size_t>(range.first),
                                 static_cast<std::size_t>(range.last - range.first + 1));
      SetHeader(res, "Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                          "/" + std::to_string(size));
    }
    SetHeader(res, "Content-Type", "text/plain; charset=us-ascii");
  });
}

void GetTop(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  const auto boardText = QueryValue(req, "board");
  const auto limitText = QueryValue(req, "limit");
  // A missing board means the default board and a missing limit means kTopLimitMax. Both are
  // parsed before either is checked, so a bad board is reported ahead of a bad limit.
  const auto board = boardText ? ParseBoard(*boardText) : std::string(kDefaultBoard);
  const auto limit = limitText ? ParseTopLimit(*limitText) : kTopLimitMax;
  if (!board) return Error(res, 400, "board names are a-z, 0-9 and '-'");
  if (!limit) return Error(res, 400, "limit is 1 to " + std::to_string(kTopLimitMax));
  WithStore(context, res, [&](Store& store) {
    json entries = json::array();
    for (const RunInfo& run : store.Top(*board, *limit)) entries.push_back(EntryJson(run));
    CacheableReply(req, res, entries);
  });
}

void GetBoards(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  WithStore(context, res, [&](Store& store) {
    CacheableReply(req, res, json{{"default", kDefaultBoard}, {"boards", store.Boards()}});
  });
}

// Several table entries share this handler; the request path alone picks the embedded file.
void GetOwnFile(RouteContext&, HttpRequest& req, HttpResponse& res) {
  const WwwFile* file = FindWwwFile(req.path);
  if (!file) return Error(res, 404, "not found");
  res.body = std::string(file->bytes);
  SetHeader(res, "Content-Type", std::string(file->type));
}

void GoToTable(RouteContext&, HttpRequest&, HttpResponse& res) {
  // This route is found only when no browser build is mounted, so "/" then leads to the table
  // page.
  res.status = 302;
  SetHeader(res, "Location", "/table");
}

// A file of the browser build, sent from the disk as it is read.
bool ServeWebFile(const RouteContext& context, const HttpRequest& req, HttpResponse& res) {
  // A path outside the build's space gives false, and AnswerRequest then falls back to the route
  // table.
  const auto relative = WebFilePath(req.path);
  if (!relative) return false;
  std::string path = context.web + *relative;
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // A directory gets index.html, with a slash added only when the path lacks one: "web/game"
    // becomes "web/game/index.html".
    path += path.back() == '/' ? "index.html" : "/index.html";
  }
  // A path that does not exist, or is not a regular file, also gives false, so the request falls
  // back to the routes and may end in a 404.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  res.status = 200;
  res.file = path;
  SetHeader(res, "Content-Type", std::string(ContentTypeOf(path)));
  // Tells the game's page that this server keeps a score table (it offers to send a game only then).
  SetHeader(res, "Score-Table", "/table");
  return true;
}

// 200 while this process can serve and verify, 503 otherwise; one line of
// text either way, with the error behind it to --metrics-allow only.
void GetHealth(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  const Health health = CheckHealth(*context.pool, context.sandboxProblem, context.queueWarnSeconds);
  // Both the connection's peer and the client it speaks for must be inside --metrics-allow before
  // the detail is shown.
  const bool inside = InAny(context.metricsAllow, req.peer) && InAny(context.metricsAllow, req.client);
  res.status = health.ok ? 200 : 503;
  // An outside caller sees only the health line. An allowed caller sees "line: detail" when there
  // is detail, and every body ends with a newline.
  res.body = health.line + (inside && !health.detail.empty() ? ": " + health.detail : std::string()) + "\n";
  SetHeader(res, "Content-Type", "text/plain; charset=utf-8");
  SetHeader(res, "Cache-Control", "no-store");
}

// Only to --metrics-allow: both the connection and the client it speaks for.
void GetMetrics(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  if (!InAny(context.metricsAllow, req.peer) || !InAny(context.metricsAllow, req.client)) {
    return Error(res, 403, "the metrics are not for this address");
  }
  std::optional<QueueFacts> facts;
  try {
    // Any failure while reading the facts leaves facts empty, and MetricsText then gets null
    // instead of an answer being refused.
    facts = context.pool->With([](Store& s) { return s.Facts(); });
  } catch (const std::exception&) {
    // Said as zenthopulas_database_up 0.
  }
  res.body = MetricsText(facts ? &*facts : nullptr, context.sandboxMode);
  SetHeader(res, "Content-Type", "text/plain; version=0.0.4; charset=utf-8");
  SetHeader(res, "Cache-Control", "no-store");
}

using Handler = void (*)(RouteContext&, HttpRequest&, HttpResponse&);

// A route: a method and a path whose "#" segments take a run id. Only a
// route with `takesBody` reads a body, up to --max-body; every other
// request's body must be empty. A new route is one line here (its handler
// above, or in a file of its own): the limits, the log and the common
// headers come with it.
struct Route {
  std::string_view method;
  std::string_view pattern;
  Handler handle;
  bool takesBody = false;
};

// Matches needs the whole path to fit, so "/api/runs/#" and "/api/runs/#/recording" never both
// match one request.
constexpr Route kRoutes[] = {
    {"POST", "/api/runs", Submit, true},
    {"GET", "/api/runs/#", GetRun},
    {"GET", "/api/runs/#/recording", GetRecording},
    {"DELETE", "/api/runs/#", Remove},
    {"GET", "/api/top", GetTop},
    {"GET", "/api/boards", GetBoards},
    {"GET", "/table", GetOwnFile},
    {"GET", "/table-page.js", GetOwnFile},
    {"GET", "/table-send.js", GetOwnFile},
    {"GET", "/table-page.css", GetOwnFile},
    {"GET", "/healthz", GetHealth},
    {"GET", "/metrics", GetMetrics},
};
// This route is kept out of kRoutes so that FindRoute can offer it only when no browser build is
// mounted.
constexpr Route kGoToTable{"GET", "/", GoToTable};

// Whether `path` fits `pattern`, with the "#" segments' text in `matches`.
bool Matches(std::string_view pattern, std::string_view path, std::vector<std::string>& matches) {
  // The walk goes one segment at a time, and each side must start with '/'. "/api/runs/#" against
  // "/api/runs/42" stores "42". "/api/runs/" fails because the segment is empty, and
  // "/api/runs/42/" fails because the path still holds "/" after the pattern has run out.
  matches.clear();
  while (!pattern.empty() || !path.empty()) {
    if (pattern.empty() || path.empty() || pattern[0] != '/' || path[0] != '/') return false;
    pattern.remove_prefix(1);
    path.remove_prefix(1);
    const std::string_view want = pattern.substr(0, pattern.find('/'));
    const std::string_view have = path.substr(0, path.find('/'));
    if (want == "#") {
      if (have.empty() || have.find_first_not_of("0123456789") != std::string_view::npos) return false;
      matches.emplace_back(have);
    } else if (want != have) {
      return false;
    }
    pattern.remove_prefix(want.size());
    path.remove_prefix(have.size());
  }
  return true;
}

// Every other method counts as a write, for the stricter rate limit and for the origin check.
bool IsRead(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

// The route for a request (HEAD as GET), or null.
const Route* FindRoute(const RouteContext& context, HttpRequest& req) {
  // A HEAD request looks up the GET route, and this call fills req.matches for the handler to use.
  const std::string_view method = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
  for (const Route& route : kRoutes) {
    if (route.method == method && Matches(route.pattern, req.path, req.matches)) return &route;
  }
  if (context.web.empty() && method == "GET" && req.path == "/") return &kGoToTable;
  return nullptr;
}

// The route a request's counts go under: its pattern, or "other".
std::string_view RouteLabel(const HttpRequest& req) {
  // The label is always a pattern from the table or "other", never the raw path. Web files and the
  // "/" redirect count as "other", and req is left unchanged.
  const std::string_view method = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
  std::vector<std::string> matches;
  for (const Route& route : kRoutes) {
    if (route.method == method && Matches(route.pattern, req.path, matches)) return route.pattern;
  }
  return "other";
}

bool ServesWebFile(const RouteContext& context, const HttpRequest& req) {
  // Only the path's form is checked here; ServeWebFile later checks that the file exists.
  return !context.web.empty() && (req.method == "GET" || req.method == "HEAD") && WebFilePath(req.path);
}

}  // namespace

std::optional<long long> AdmitRequest(RouteContext& context, HttpRequest& head, HttpResponse& refusal) {
  const bool write = !IsRead(head.method);
  // The rate limit comes first, so a client over its limit is refused before any other check is
  // made.
  if (!Allow(write ? context.submitLimit : context.readLimit, AddressKey(head.client))) {
    SetHeader(refusal, "Retry-After", write ? "60" : "5");
    Error(refusal, 429, "too many requests; slow down");
    return std::nullopt;
  }
  const std::string* encoding = FindHeader(head.headers, "Content-Encoding");
  if (encoding && *encoding != "identity") {
    Error(refusal, 415, "send the recording uncompressed");
    return std::nullopt;
  }
  const std::string* origin = FindHeader(head.headers, "Origin");
  const std::string* host = FindHeader(head.headers, "Host");
  // A write with no Origin header is not refused here; only a foreign Origin is.
  if (write && origin && !SameSite(*origin, host ? *host : "")) {
    Error(refusal, 403, "requests from another site's pages are refused");
    return std::nullopt;
  }
  // The lookup also fills head.matches from the request's path.
  const Route* route = FindRoute(context, head);
  if (!route && !ServesWebFile(context, head)) {
    Error(refusal, 404, "not found");
    return std::nullopt;
  }
  // Only a route marked takesBody may carry a body; any other route, or a web file, must send a
  // zero-length one.
  const long long limit = route && route->takesBody ? context.maxBody : 0;
  const std::string* length = FindHeader(head.headers, "Content-Length");
  // A length longer than 18 characters is refused without being parsed, since 18 digits always fit
  // a long long. With maxBody set to 1000000, a Content-Length of 1000001 gets a 413.
  if (length && (length->size() > 18 || ParseRunId(*length).value_or(0) > limit)) {
    RefuseRequest(413, refusal);
    return std::nullopt;
  }
  // The value returned is how many body bytes the HTTP layer may read.
  return limit;
}

void AnswerRequest(RouteContext& context, HttpRequest& req, HttpResponse& res) {
  try {
    // The web file is tried first, so a file in the build folder under one of the server's own
    // names takes that name's place.
    if (ServesWebFile(context, req) && ServeWebFile(context, req, res)) return;
    const Route* route = FindRoute(context, req);
    if (!route) return Error(res, 404, "not found");
    route->handle(context, req, res);
  } catch (const std::exception& e) {
    Log("error serving " + req.method + " " + req.path + ": " + e.what());
    // The response is reset first, so headers a handler had already set, such as Location, do not
    // leak into the 500.
    res = HttpResponse{};
    Error(res, 500, "the server failed on this request");
  }
}

void RefuseRequest(int status, HttpResponse& res) {
  const char* message = status == 404   ? "not found"
                        : status == 413 ? "the request is too large"
                        : status == 408 ? "the request did not arrive in time"
                        : status == 431 ? "the request's header is too large"
                        : status == 503 ? "the server is busy; try again soon"
                        : status == 429 ? "too many connections from your address; close some first"
                        : status == 400 ? "bad request"
                                        : "the request could not be served";
  // Only 503 and 429 carry Retry-After, and both say 5 seconds.
  if (status == 503 || status == 429) SetHeader(res, "Retry-After", "5");
  Error(res, status, message);
}

void FinishAnswer(const HttpRequest& req, HttpResponse& res) {
  // The count is taken here because by now the status is final, including a 304 or a 500.
  CountRequest(RouteLabel(req), res.status);
  SetHeader(res, "X-Content-Type-Options", "nosniff");
  SetHeader(res, "Referrer-Policy", "no-referrer");
  SetHeader(res, "Cross-Origin-Resource-Policy", "same-origin");
  const bool table = req.path == "/table" || req.path.rfind("/table.", 0) == 0;
  // The table policy covers "/table" and paths that begin with "/table."; every other path gets
  // the game policy.
  SetHeader(res, "Content-Security-Policy", table ? kTablePolicy : kGamePolicy);
  // API answers get no-store unless a handler set its own caching, as CacheableReply does with its
  // 5 seconds.
  if (req.path.rfind("/api/", 0) == 0 && !FindHeader(res.headers, "Cache-Control")) {
    SetHeader(res, "Cache-Control", "no-store");
  }
}

}  // namespace zo::scores
