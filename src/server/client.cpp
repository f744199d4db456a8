/*
 * Implements the two command-line actions against the scores server with cpp-httplib. RunSubmit
 * reads a recording, posts it with the initials, then polls that run every half second until the
 * server gives a verdict or the timeout passes. RunRemove reads an operator token from a file and
 * sends a DELETE for one run with that token as a Bearer credential. Both return exit statuses: 0
 * on success, 2 when the local file cannot be read, and 1 for a rejection, a refusal, an
 * unreachable server or a timeout.
 */
#include "server/client.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace zo::scores {

namespace {

using nlohmann::json;

httplib::Client Connect(const ServerUrl& url) {
  std::string host = url.host;
  // The first and last characters are dropped, so "[::1]" becomes "::1", the bare address the
  // client constructor takes.
  if (!host.empty() && host[0] == '[') host = host.substr(1, host.size() - 2);
  httplib::Client client(host, url.port);
  // Connecting may take up to 10 seconds, and each read or write up to 30.
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(30, 0);
  client.set_write_timeout(30, 0);
  return client;
}

json Body(const httplib::Result& result) {
  // The third argument turns off exceptions, so bad JSON gives a discarded value. That value, or
  // any JSON that is not an object, becomes an empty object so later lookups simply find nothing.
  // Callers must pass a result that holds a response.
  const auto body = json::parse(result->body, nullptr, false);
  return body.is_object() ? body : json::object();
}

// Empty when the member is absent or is not a string.
std::string Text(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Prints the server's refusal and gives the exit status 1.
int Refused(const char* what, const httplib::Result& result) {
  // No response at all, only a transport error from httplib.
  if (!result) {
    std::fprintf(stderr, "zenthopulas-scores: %s: cannot reach the server (%s)\n", what,
                 httplib::to_string(result.error()).c_str());
    return 1;
  }
  const std::string message = Text(Body(result), "error");
  std::fprintf(stderr, "zenthopulas-scores: %s: the server answered %d%s%s\n", what, result->status,
               message.empty() ? "" : ": ", message.c_str());
  return 1;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  // Copying a stream buffer that yields no characters sets failbit, so an empty file lands here as
  // well as an unreadable one.
  if (!(in && all << in.rdbuf())) {
    // An empty file reads as a failed copy; it is still a file.
    if (in && in.peek() == std::ifstream::traits_type::eof()) {
      bytes.clear();
      return true;
    }
    error = "cannot read " + path;
    return false;
  }
  bytes = all.str();
  return true;
}

int RunSubmit(const SubmitOptions& o) {
  std::string recording, error;
  if (!ReadWholeFile(o.file, recording, error)) {
    std::fprintf(stderr, "zenthopulas-scores: %s\n", error.c_str());
    return 2;
  }
  httplib::Client client = Connect(o.server);
  const std::string path = o.server.base + "/api/runs?initials=" + httplib::detail::encode_query_param(o.initials);
  const auto sent = client.Post(path, recording, "text/plain");
  // A 409 is the server rejecting the recording itself. It is printed as a verdict on stdout, not
  // as a server error.
  if (sent && sent->status == 409) {
    std::printf("rejected: %s\n", Text(Body(sent), "reason").c_str());
    return 1;
  }
  // Only 202 means the run was queued.
  if (!sent || sent->status != 202) return Refused("submit", sent);
  const json accepted = Body(sent);
  // A missing id reads as 0, and the poll then asks for run 0.
  const long long id = accepted.value("id", 0LL);
  std::printf("sent as run %lld; waiting for the replay's verdict\n", id);
  std::fflush(stdout);
  // The steady clock keeps the deadline immune to wall-clock changes. With 60 seconds there are at
  // most about 120 polls.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto asked = client.Get(o.server.base + "/api/runs/" + std::to_string(id));
    if (!asked || asked->status == 503 || asked->status == 429) continue;  // the server is busy or restarting
    if (asked->status != 200) return Refused("status", asked);
    const json run = Body(asked);
    const std::string state = Text(run, "state");
    // Any state other than these two keeps the loop polling.
    if (state == "verified") {
      std::printf("verified: score %lld, wave %lld, board %s\n", run.value("score", 0LL), run.value("wave", 0LL),
                  Text(run, "board").c_str());
      return 0;
    }
    if (state == "rejected") {
      std::printf("rejected: %s\n", Text(run, "reason").c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "zenthopulas-scores: no verdict for run %lld after %d seconds\n", id, o.timeoutSeconds);
  return 1;
}

int RunRemove(const RemoveOptions& o) {
  std::string token, error;
  if (!ReadWholeFile(o.adminTokenFile, token, error)) {
    std::fprintf(stderr, "zenthopulas-scores: %s\n", error.c_str());
    return 2;
  }
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
  httplib::Client client = Connect(o.server);
  const auto done =
      client.Delete(o.server.base + "/api/runs/" + std::to_string(o.id), {{"Authorization", "Bearer " + token}});
  // Only 204 counts as removed.
  if (!done || done->status != 204) return Refused("remove", done);
  std::printf("run %lld removed\n", o.id);
  return 0;
}

}  // namespace zo::scores
