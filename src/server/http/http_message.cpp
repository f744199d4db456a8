/*
 * Helpers for the plain request and response types: case-insensitive header lookup and
 * replacement, exact-match query lookup, and splitting a request target. SplitTarget
 * percent-decodes the path and turns the query into ordered name/value pairs. Header and query
 * lists keep duplicates, and lookups return the first match.
 */
#include "server/http/http_message.h"

#include <strings.h>

namespace zo::scores {

bool SameName(std::string_view a, std::string_view b) {
  // Sizes are compared first, so strncasecmp checks whole names, not prefixes.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(std::string_view text, bool plusIsSpace, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // An escape needs two characters after '%'. A trailing "%" or "%4" fails the whole decode.
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      // "%41" gives 4 * 16 + 1 = 65.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += plusIsSpace && c == '+' ? ' ' : c;
    }
  }
  return true;
}

}  // namespace

const std::string* FindHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) return &v;
  }
  return nullptr;
}

std::optional<std::string> QueryValue(const HttpRequest& request, std::string_view name) {
  for (const auto& [n, v] : request.query) {
    // Query names compare exactly, with case, unlike header names.
    if (n == name) return v;
  }
  return std::nullopt;
}

void EraseHeader(HttpResponse& response, std::string_view name) {
  std::erase_if(response.headers, [&](const auto& h) { return SameName(h.first, name); });
}

void SetHeader(HttpResponse& response, std::string_view name, std::string value) {
  EraseHeader(response, name);
  response.headers.emplace_back(std::string(name), std::move(value));
}

bool SplitTarget(std::string_view target, std::string& path, HeaderList& query) {
  if (target.empty() || target[0] != '/') return false;
  const auto mark = target.find('?');
  // The path is decoded without turning '+' into a space, so "/a+b" stays "/a+b".
  if (!Decode(target.substr(0, mark), false, path)) return false;
  query.clear();
  if (mark == std::string_view::npos) return true;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    // Empty pairs from "&&" or a trailing '&' are skipped. A name without '=' gets an empty value:
    // "?x&y=1" gives ("x", "") and ("y", "1").
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    std::string name;
    std::string value;
    if (!Decode(pair.substr(0, eq), true, name)) return false;
    if (eq != std::string_view::npos && !Decode(pair.substr(eq + 1), true, value)) return false;
    query.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

}  // namespace zo::scores
