/*
 * Refuses a request whose raw header holds a folded line, or whose parsed fields leave its end or
 * its Host open to more than one reading.
 */
#include "server/http/request_framing.h"

#include "server/http/request_text.h"

namespace zo::scores {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool PlainNumber(std::string_view text) {
  // At most 18 digits, so the value always fits in a long long.
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

bool HasFoldedLine(std::string_view bytes, std::size_t from) {
  // The search for the blank line starts up to 3 bytes back and the scan 1 byte back, so a blank
  // line or CRLF split across two reads is still found. `end` stops the scan before the body.
  const auto blank = bytes.find("\r\n\r\n", from < 3 ? 0 : from - 3);
  const std::size_t end = blank == std::string_view::npos ? bytes.size() : blank + 2;
  for (std::size_t i = from < 2 ? 1 : from - 1; i + 1 < end; ++i) {
    if (bytes[i] == '\n' && bytes[i - 1] == '\r' && (bytes[i + 1] == ' ' || bytes[i + 1] == '\t')) return true;
  }
  return false;
}

int FramingFault(const HeaderList& headers, unsigned version) {
  int lengths = 0;
  int encodings = 0;
  int hosts = 0;
  for (const auto& [name, value] : headers) {
    if (SameName(name, "Content-Length")) {
      if (++lengths > 1 || !PlainNumber(value)) return 400;
    } else if (SameName(name, "Transfer-Encoding")) {
      // Only the chunked coding is taken, alone: with any other the body's
      // end is where some reader would not look for it.
      if (++encodings > 1 || !SameName(value, "chunked")) return 400;
    } else if (SameName(name, "Host")) {
      if (++hosts > 1 || !(value.empty() || IsHostField(value))) return 400;
    }
  }
  // A chunked body beside a Content-Length, or in a request below version 11, could end in two
  // places, so either case is refused.
  if (encodings > 0 && (lengths > 0 || version < 11)) return 400;
  if (hosts == 0 && version >= 11) return 400;
  return 0;
}

}  // namespace zo::scores
