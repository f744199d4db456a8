#pragma once
// What a request's header says about where the request ends and whom it is
// for, checked before anything of it is used. Two readers of one stream (a
// proxy in front and this server) must agree on where each request ends:
// every header that could let them disagree is refused, and the connection
// closes with it.
#include <string_view>

#include "server/http/http_message.h"

namespace zo::scores {

// Whether the raw bytes of a request's header (from its first byte; what
// follows the blank line is not looked at) hold a line folded onto the one
// before it: a line starting with a space or a tab. Bytes before `from`
// were looked at already (a header read as it arrives is looked at once).
bool HasFoldedLine(std::string_view bytes, std::size_t from = 0);

// 0 when the header's framing and Host are plain, else 400: a
// Transfer-Encoding other than "chunked" alone, one with a Content-Length
// or in an HTTP/1.0 request, more than one Content-Length or one that is
// not a plain number, no Host in HTTP/1.1, more than one Host, or a Host
// that is not HOST[:PORT].
int FramingFault(const HeaderList& headers, unsigned version);

}  // namespace zo::scores
