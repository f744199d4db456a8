#pragma once
// The pieces of request and command-line text the server reads itself,
// beside the HTTP layer's parser. Each returns an empty optional on text it
// does not accept.
#include <optional>
#include <string>
#include <string_view>

namespace zo::scores {

inline constexpr int kTopLimitMax = 100;
inline constexpr const char* kDefaultBoard = "bunkers-4";

struct HostPort {
  std::string host;  // without brackets for an IPv6 address
  int port = 0;
};

struct ServerUrl {
  std::string host;  // as written, brackets included for IPv6 (what a Host header carries)
  int port = 80;
  std::string base;  // path prefix without the trailing slash; empty for the root
};

// 1 to 3 characters from A-Z, 0-9 and space.
std::optional<std::string> ParseInitials(std::string_view text);
// A Host header's HOST[:PORT] or [V6][:PORT], HOST a name or an address.
bool IsHostField(std::string_view text);

// HOST:PORT, [V6]:PORT; port 0 to 65535 (0: any free port).
std::optional<HostPort> ParseListen(std::string_view text);
// http://HOST[:PORT][/BASE]
std::optional<ServerUrl> ParseServerUrl(std::string_view text);
// A run id: decimal, 1 or more, at most 18 digits.
std::optional<long long> ParseRunId(std::string_view text);
// 1 to kTopLimitMax.
std::optional<int> ParseTopLimit(std::string_view text);
// A board name: 1 to 40 of a-z, 0-9 and '-'.
std::optional<std::string> ParseBoard(std::string_view text);
// The token of an "Authorization: Bearer TOKEN" value.
std::optional<std::string> ParseBearer(std::string_view value);
// Compares in time that depends only on the lengths.
bool SameSecret(std::string_view a, std::string_view b);

// What a Range header asks of `size` bytes: the whole (no header, one not
// understood, or several ranges), one range, or nothing that fits.
struct ByteRange {
  bool whole = true;
  bool unsatisfiable = false;
  long long first = 0;
  long long last = 0;  // inclusive
};
ByteRange ParseByteRange(std::string_view header, long long size);

// Whether an If-None-Match value names `tag` (a quoted entity tag) or is "*".
bool EntityTagMatches(std::string_view ifNoneMatch, std::string_view tag);

// Whether an Origin header ("http://host:port") names the host of the
// request's own Host header (ports aside). "null" and anything unreadable
// are another site.
bool SameSite(std::string_view origin, std::string_view host);

// A request path as a file path under the browser build's folder ("/" as
// "/index.html"), or none for a path that could leave it, names a hidden
// file (a name starting with a dot), or is not plain.
std::optional<std::string> WebFilePath(std::string_view path);
// The Content-Type of a browser build's file, by its name's ending.
std::string_view ContentTypeOf(std::string_view path);

}  // namespace zo::scores
