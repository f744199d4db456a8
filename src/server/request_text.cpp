/*
 * Parses text from requests and settings into typed values; every parser returns nullopt for
 * anything outside a narrow character set and length. The helpers in the anonymous namespace check
 * digits, host names and ports. SplitHostPort is shared by ParseListen and ParseServerUrl, which
 * differ only in whether a port is required and what they keep. SameSecret compares two tokens by
 * folding every byte difference together instead of stopping at the first one.
 */
#include "server/request_text.h"

#include <charconv>

namespace zo::scores {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only bare digits within maxDigits reach from_chars, so the parse cannot fail or overflow: 18
// digits stay below 10^18, under the long long maximum of about 9.2×10^18. Signs and spaces are
// refused, and leading zeros are kept, so "007" gives 7.
std::optional<long long> Decimal(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
  }
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::optional<int> Port(std::string_view text) {
  const auto port = Decimal(text, 5);
  // Five digits let "99999" through Decimal, and the 65535 check refuses it; "0" passes here, and
  // ParseServerUrl refuses it on its own.
  if (!port || *port > 65535) return std::nullopt;
  return static_cast<int>(*port);
}

bool IsHostChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '_';
}

bool IsPlainHost(std::string_view host) {
  // Only the characters and the 253-character length are checked, not how the dots divide the
  // name.
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host) {
    if (!IsHostChar(c)) return false;
  }
  return true;
}

bool IsV6Host(std::string_view host) {
  // Accepts any mix of hex digits, colons and dots from 2 to 45 characters, without checking the
  // address's structure.
  if (host.size() < 2 || host.size() > 45) return false;
  for (const char c : host) {
    if (!IsDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) && c != ':' && c != '.') return false;
  }
  return true;
}

// HOST[:PORT] with HOST plain or [V6]; port stays as given when absent.
bool SplitHostPort(std::string_view text, std::string& host, std::optional<int>& port) {
  std::string_view rest;
  // Bracketed form: for "[::1]:8080", close is 4, host is "::1" and rest is ":8080".
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || !IsV6Host(text.substr(1, close - 1))) return false;
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    // The last colon splits host from port: "localhost:80" gives "localhost" and ":80". With no
    // colon, host is the whole text and rest is empty. An unbracketed "::1" leaves host ":", which
    // IsPlainHost refuses.
    const auto colon = text.rfind(':');
    host = text.substr(0, colon);
    if (!IsPlainHost(host)) return false;
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  // No port given: `port` keeps whatever the caller put in it.
  if (rest.empty()) return true;
  if (rest[0] != ':') return false;
  // "host:" gives Port(""), which is nullopt, so the whole text is refused.
  port = Port(rest.substr(1));
  return port.has_value();
}

}  // namespace

std::optional<std::string> ParseInitials(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  for (const char c : text) {
    // Lower-case letters are refused, and initials made only of spaces pass.
    if (!((c >= 'A' && c <= 'Z') || IsDigit(c) || c == ' ')) return std::nullopt;
  }
  return std::string(text);
}

std::optional<HostPort> ParseListen(std::string_view text) {
  HostPort result;
  std::optional<int> port;
  // A listen address must name its port; 0 is allowed here.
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
  // Port 0 is refused for a server to connect to. A missing port leaves url.port at ServerUrl's
  // default.
  if (!SplitHostPort(text.substr(0, slash), host, port) || (port && *port == 0)) return std::nullopt;
  // The brackets removed by SplitHostPort are put back, so the host can be written back into a URL
  // as it was.
  url.host = text[0] == '[' ? "[" + host + "]" : host;
  if (port) url.port = *port;
  if (slash != std::string_view::npos) {
    std::string_view base = text.substr(slash);
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    for (const char c : base) {
      // '?', '%' and '#' are not allowed, so a base with a query or escapes is refused.
      if (!(IsHostChar(c) || c == '/' || c == '~')) return std::nullopt;
    }
    url.base = base;
  }
  return url;
}

std::optional<long long> ParseRunId(std::string_view text) {
  const auto id = Decimal(text, 18);
  // Ids start at 1, so "0" is refused like non-digits.
  if (!id || *id < 1) return std::nullopt;
  return id;
}

std::optional<int> ParseTopLimit(std::string_view text) {
  const auto limit = Decimal(text, 3);
  // At most three digits, then range-checked against kTopLimitMax.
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
    // Refuses controls, space, DEL and any byte of 0x80 and above. A signed char makes those bytes
    // negative, which c <= ' ' catches; an unsigned char is caught by c >= 0x7F.
    if (c <= ' ' || c >= 0x7F) return std::nullopt;
  }
  return std::string(value);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // A length mismatch sets difference to 1 from the start. The loop still runs over the shorter
  // length, so "ab" against "abc" is false, and "abc" against "abd" is false from the last XOR.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace zo::scores
