#pragma once
// One HTTP request and its answer as the routes see them: plain text, no
// library's types, so that the routes know nothing of the HTTP layer.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zo::scores {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // as sent: "GET", "POST", ...
  std::string target;  // as sent, query included
  std::string path;    // the target's path, percent-decoded
  HeaderList query;    // the query's names and values, decoded ('+' is a space)
  HeaderList headers;  // as sent, in order
  std::string body;
  std::string peer;    // the connection's own address
  std::string client;  // the client's address (ClientAddress): what limits and logs use
  std::vector<std::string> matches;  // the route's captured path segments
};

struct HttpResponse {
  int status = 200;
  HeaderList headers;
  std::string body;
  std::string file;    // when set, the body is this file's content, read as it is sent
  bool close = false;  // the connection closes after this answer
};

// Header names compare without regard to case.
bool SameName(std::string_view a, std::string_view b);
// The first header of that name (any case), or null.
const std::string* FindHeader(const HeaderList& headers, std::string_view name);
// The first query value of that name, or empty.
std::optional<std::string> QueryValue(const HttpRequest& request, std::string_view name);
// Replaces any header of that name.
void SetHeader(HttpResponse& response, std::string_view name, std::string value);
void EraseHeader(HttpResponse& response, std::string_view name);

// Splits a request target into its decoded path and query; false on a
// target that is not an origin-form path ("/...") or has a bad escape.
bool SplitTarget(std::string_view target, std::string& path, HeaderList& query);

}  // namespace zo::scores
