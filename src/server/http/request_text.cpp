/*
 * Checks small pieces of request and command-line text against strict character sets and length
 * limits. Decimal reads bounded numbers. SplitHostPort serves the Host header, the listen address
 * and the server URL alike. The remaining functions turn Range, If-None-Match, Origin and request
 * paths into the values the routes use.
 */
#include "server/http/request_text.h"

#include <strings.h>

#include <charconv>

namespace zo::scores {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits are checked first and at most maxDigits (no more than 18) are allowed, so from_chars
// cannot overflow and its result needs no check. Empty, signed or spaced text is refused.
std::optional<long long> Decimal(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
  }
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Up to five digits and at most 65535; 0 and leading zeros pass.
std::optional<int> Port(std::string_view text) {
  const auto port = Decimal(text, 5);
  if (!port || *port > 65535) return std::nullopt;
  return static_cast<int>(*port);
}

bool IsHostChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_';
}

bool IsPlainHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host) {
    if (!IsHostChar(c)) return false;
  }
  return true;
}

// Hex digits, colons and dots (for a trailing IPv4 part), 2 to 45 characters long.
bool IsV6Host(std::string_view host) {
  if (host.size() < 2 || host.size() > 45) return false;
  for (const char c : host) {
    if (!IsDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) && c != ':' && c != '.') return false;
  }
  return true;
}

// HOST[:PORT] with HOST plain or [V6]; port stays as given when absent.
bool SplitHostPort(std::string_view text, std::string& host, std::optional<int>& port) {
  std::string_view rest;
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    // "[::1]:8080" gives host ::1 and port 8080. Any text after ']' must be empty or start with
    // ':'.
    if (close == std::string_view::npos || !IsV6Host(text.substr(1, close - 1))) return false;
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    // The last colon splits off the port, so an unbracketed IPv6 address leaves a host with colons
    // and is refused. With no colon, the whole text is the host.
    const auto colon = text.rfind(':');
    host = text.substr(0, colon);
    if (!IsPlainHost(host)) return false;
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (rest.empty()) return true;
  if (rest[0] != ':') return false;
  // "host:" leaves an empty port, so it fails.
  port = Port(rest.substr(1));
  return port.has_value();
}

}  // namespace

std::optional<std::string> ParseInitials(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  for (const char c : text) {
    if (!((c >= 'A' && c <= 'Z') || IsDigit(c) || c == ' ')) return std::nullopt;
  }
  return std::string(text);
}

bool IsHostField(std::string_view text) {
  std::string host;
  std::optional<int> port;
  return SplitHostPort(text, host, port);
}

std::optional<HostPort> ParseListen(std::string_view text) {
  HostPort result;
  std::optional<int> port;
  // A listen address must name its port.
  if (!SplitHostPort(text, result.host, port) || !port) return std::nullopt;
  result.port = *port;
  return result;
}

std::optional<ServerUrl> ParseServerUrl(std::string_view text) {
  constexpr std::string_view scheme = "http://";
  if (text.substr(0, scheme.size()) != scheme) return std::nullopt;
  text.remove_prefix(scheme.size());
  const auto slash = text.find('/');
  ServerUrl url;
  std::optional<int> port;
  std::string host;
  // Port 0 names no server, so it is refused here even though ParseListen takes it.
  if (!SplitHostPort(text.substr(0, slash), host, port) || (port && *port == 0)) return std::nullopt;
  // The brackets are put back so the host is what a Host header carries.
  url.host = text[0] == '[' ? "[" + host + "]" : host;
  if (port) url.port = *port;
  if (slash != std::string_view::npos) {
    std::string_view base = text.substr(slash);
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    for (const char c : base) {
      if (!(IsHostChar(c) || c == '/' || c == '~')) return std::nullopt;
    }
    url.base = base;
  }
  return url;
}

std::optional<long long> ParseRunId(std::string_view text) {
  const auto id = Decimal(text, 18);
  if (!id || *id < 1) return std::nullopt;
  return id;
}

std::optional<int> ParseTopLimit(std::string_view text) {
  const auto limit = Decimal(text, 3);
  if (!limit || *limit < 1 || *limit > kTopLimitMax) return std::nullopt;
  return static_cast<int>(*limit);
}

std::optional<std::string> ParseBoard(std::string_view text) {
  if (text.empty() || text.size() > 40) return std::nullopt;
  for (const char c : text) {
    if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || c == '-')) return std::nullopt;
  }
  return std::string(text);
}

std::optional<std::string> ParseBearer(std::string_view value) {
  constexpr std::string_view prefix = "Bearer ";
  if (value.substr(0, prefix.size()) != prefix) return std::nullopt;
  value.remove_prefix(prefix.size());
  if (value.empty() || value.size() > 512) return std::nullopt;
  for (const char c : value) {
    // Spaces, control bytes and anything above '~' are refused.
    if (c <= ' ' || c >= 0x7F) return std::nullopt;
  }
  return std::string(value);
}

// Each byte pair up to the shorter length is XORed into one flag with no early exit, and a length
// mismatch sets that flag too.
bool SameSecret(std::string_view a, std::string_view b) {
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

ByteRange ParseByteRange(std::string_view header, long long size) {
  ByteRange range;
  constexpr std::string_view unit = "bytes=";
  if (header.substr(0, unit.size()) != unit || size <= 0) return range;
  const std::string_view spec = header.substr(unit.size());
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return range;
  const auto first = Decimal(spec.substr(0, dash), 18);
  const auto last = Decimal(spec.substr(dash + 1), 18);
  // When neither number is present, or there is junk before the dash as in "x-5", the whole body
  // is served.
  if ((!first && !last) || (dash > 0 && !first)) return range;
  range.whole = false;
  if (!first) {  // the last N bytes
    if (*last == 0) {
      range.unsatisfiable = true;
      return range;
    }
    // For 1000 bytes, "-200" gives 800 to 999, and "-5000" gives 0 to 999.
    range.first = *last >= size ? 0 : size - *last;
    range.last = size - 1;
    return range;
  }
  // "5-x": junk after the dash is no range either.
  if (dash + 1 < spec.size() && !last) return ByteRange{};
  if (last && *last < *first) return ByteRange{};  // a range that reads backwards is no range
  // For 1000 bytes, "1000-" fits nothing, while "500-2000" is cut to 500 to 999.
  if (*first >= size) {
    range.unsatisfiable = true;
    return range;
  }
  range.first = *first;
  range.last = last && *last < size ? *last : size - 1;
  return range;
}

bool EntityTagMatches(std::string_view ifNoneMatch, std::string_view tag) {
  while (!ifNoneMatch.empty()) {
    const auto comma = ifNoneMatch.find(',');
    std::string_view one = ifNoneMatch.substr(0, comma);
    ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // A weak tag compares as its strong form; `tag` keeps its quotes.
    if (one.substr(0, 2) == "W/") one.remove_prefix(2);
    if (one == "*" || one == tag) return true;
  }
  return false;
}

bool SameSite(std::string_view origin, std::string_view host) {
  std::string_view authority;
  // Any other scheme, "null" included, leaves the authority empty and the answer false.
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (origin.substr(0, scheme.size()) == scheme) authority = origin.substr(scheme.size());
  }
  // The host names alone: a proxy in front may pass the Host without the
  // port the browser used, and ports of one host are one site.
  const auto name = [](std::string_view text) {
    const auto close = text.rfind(']');
    const auto colon = text.rfind(':');
    // A colon counts as the port's only after any ']': "[::1]:8080" gives [::1], and "[::1]" stays
    // whole.
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
      text = text.substr(0, colon);
    }
    return text;
  };
  const std::string_view a = name(authority);
  const std::string_view b = name(host);
  // The names compare without regard to case.
  return !a.empty() && a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> WebFilePath(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.size() > 1024) return std::nullopt;
  std::string_view rest = path.substr(1);
  while (!rest.empty()) {
    // An empty segment inside the path, as in "/a//b", is refused; a trailing slash ends the loop
    // before an empty segment is read.
    const std::string_view segment = rest.substr(0, rest.find('/'));
    // A name starting with a dot ("..", or a hidden file such as a tool's
    // settings left in the folder) is never served.
    if ((!segment.empty() && segment[0] == '.') || (segment.empty() && rest.size() > 1)) return std::nullopt;
    for (const char c : segment) {
      if (static_cast<unsigned char>(c) < ' ' || c == '\\' || c == 0x7F) return std::nullopt;
    }
    rest.remove_prefix(segment.size());
    if (!rest.empty()) rest.remove_prefix(1);
  }
  std::string file(path);
  // "/docs/" becomes "/docs/index.html".
  if (file.back() == '/') file += "index.html";
  return file;
}

std::string_view ContentTypeOf(std::string_view path) {
  struct Type {
    std::string_view ending;
    std::string_view type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},          {".wasm", "application/wasm"}, {".json", "application/json"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},      {".txt", "text/plain"},      {".webmanifest", "application/manifest+json"},
      {".woff2", "font/woff2"},
  };
  // Endings compare case-sensitively, so "LOGO.PNG" falls through to application/octet-stream.
  for (const Type& t : kTypes) {
    if (path.size() >= t.ending.size() && path.substr(path.size() - t.ending.size()) == t.ending) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace zo::scores
