// The request and recording text the score server reads itself (the rest of
// HTTP is cpp-httplib's): the first byte picks the reader, the rest is its text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/recording_check.h"
#include "server/request_text.h"

namespace {

bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes) {
    if (text.rfind(p, 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zo::scores;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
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
      if (!facts.problem.empty() && !StartsWithAny(facts.problem, {"damaged recording", "unknown version", "cut short"})) {
        std::abort();
      }
      if (facts.problem.empty() && (facts.fixedScaleDisplay < 0 || facts.fixedScaleDisplay > 1)) std::abort();
      const std::string canonical = CanonicalRecording(text);
      if (CanonicalRecording(canonical) != canonical) std::abort();
      if (canonical.rfind(CanonicalPrefix(text, 1LL << 60), 0) != 0) std::abort();
      break;
    }
  }
  return 0;
}
