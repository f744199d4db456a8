// The request and recording text the score server reads: whole requests
// through the HTTP layer's parser with its limits, and the values the routes
// read themselves. The first byte picks the reader, the rest is its text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/http/client_address.h"
#include "server/http/http_server.h"
#include "server/http/request_text.h"
#include "server/verify/recording_check.h"

namespace {

// Checks each prefix only at position 0 via rfind(p, 0), so a match further into the text does not
// count; an empty prefix list gives false.
bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes) {
    if (text.rfind(p, 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zo::scores;
  // An empty input has no selector byte, and data[0] must not be read.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The selector byte picks the reader: 0 to 4 each check named values, 6 whole requests, 7 header
  // and address values, and 5 goes to the default recording reader, e.g. byte 13 gives 13 % 8 = 5.
  switch (data[0] % 8) {
    case 6: {
      HttpRequest request;
      const int status = ParseRequestBytes(text, 4096, request);
      // Any status outside 0, -1, 400, 413 and 431 aborts.
      if (status != 0 && status != -1 && status != 400 && status != 413 && status != 431) std::abort();
      // A request parsed as status 0 must keep its body within the 4096 limit passed in, its
      // header count within kMaxHeaderCount, and a path that starts with '/'.
      if (status == 0 && (request.body.size() > 4096 || request.headers.size() > kMaxHeaderCount ||
                          request.path.empty() || request.path[0] != '/')) {
        std::abort();
      }
      break;
    }
    case 7: {
      const ByteRange range = ParseByteRange(text, 1000);
      // Unless the range is whole or unsatisfiable, it must lie within 0..999 for a length of
      // 1000, with first not after last.
      if (!range.whole && !range.unsatisfiable && (range.first < 0 || range.last >= 1000 || range.first > range.last)) {
        std::abort();
      }
      if (const auto file = WebFilePath(text); file && (file->find("/../") != std::string::npos || (*file)[0] != '/')) {
        std::abort();
      }
      // These results are not checked; the calls only have to return.
      SameSite(text, "example.test:8080");
      EntityTagMatches(text, "\"abc\"");
      // For a 7-byte text, the two values are the first 3 bytes and the last 4.
      const std::string half(text.substr(0, text.size() / 2));
      const std::string client = ClientAddress("10.0.0.1", {half, std::string(text.substr(text.size() / 2))},
                                               {*ParseCidr("10.0.0.0/8"), *ParseCidr("fd00::/8")});
      if (client.empty()) std::abort();
      // When there is no '/', find gives npos and substr keeps the whole half.
      if (ParseCidr(half) && CanonicalAddress(half.substr(0, half.find('/'))).empty()) std::abort();
      break;
    }
    case 0:
      if (const auto initials = ParseInitials(text)) {
        if (initials->empty() || initials->size() > 3) std::abort();
        for (const char c : *initials) {
          if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) std::abort();
        }
      }
      break;
    case 1:
      if (const auto at = ParseListen(text); at && (at->port < 0 || at->port > 65535 || at->host.empty())) std::abort();
      break;
    case 2:
      if (const auto url = ParseServerUrl(text); url && (url->port < 1 || url->port > 65535 || url->host.empty())) {
        std::abort();
      }
      break;
    case 3:
      if (const auto id = ParseRunId(text); id && *id < 1) std::abort();
      if (const auto limit = ParseTopLimit(text); limit && (*limit < 1 || *limit > kTopLimitMax)) std::abort();
      if (const auto board = ParseBoard(text); board && board->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
        std::abort();
      }
      break;
    case 4:
      if (const auto token = ParseBearer(text); token && (token->empty() || !SameSecret(*token, *token))) std::abort();
      break;
    default: {
      const RecordingFacts facts = ReadRecordingFacts(text);
      // A non-empty problem must start with one of the three known phrases.
      if (!facts.problem.empty() && !StartsWithAny(facts.problem, {"damaged recording", "unknown version", "cut short"})) {
        std::abort();
      }
      if (facts.problem.empty() && (facts.fixedScaleDisplay < 0 || facts.fixedScaleDisplay > 1)) std::abort();
      const std::string canonical = CanonicalRecording(text);
      // Canonicalising twice must give the same text as once.
      if (CanonicalRecording(canonical) != canonical) std::abort();
      if (canonical.rfind(CanonicalPrefix(text, 1LL << 60), 0) != 0) std::abort();
      break;
    }
  }
  return 0;
}
