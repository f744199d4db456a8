#pragma once
// The server's HTTP layer: Boost.Beast on one Asio io_context, so that a
// connection costs a socket and a few buffers rather than a thread, and a
// slow client holds nothing but its own connection. Route handlers, which
// may wait on the database, run on a small pool of their own, off the
// threads that read and write. Beast is confined to http_server.cpp.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/client_address.h"
#include "server/http/http_message.h"
#include "server/http/request_text.h"

namespace zo::scores {

inline constexpr int kMaxHeaderCount = 100;
inline constexpr int kMaxHeaderBytes = 8 * 1024;
inline constexpr int kListenBacklog = 1024;

struct HttpSettings {
  HostPort listen;
  int maxConnections = 1024;  // past this a new connection is answered 503 unread
  // Connections open at once from one address (an IPv6 /64); past it 429
  // unread. A trusted proxy's own connections are not counted.
  int maxPerAddress = 64;
  // Bytes of request bodies held at once, counted from each body's declared
  // length (a chunked body: the route's limit); past it 503 unread.
  long long maxBodyMemory = 64LL << 20;
  int requestSeconds = 30;    // for a whole request, header and body, to arrive
  int ioThreads = 2;
  int handlerThreads = 8;
  std::vector<Cidr> trustedProxies;
};

// What the HTTP layer asks of the routes (routes.h gives each).
struct HttpHandlers {
  // From the header alone: the largest body taken, or no value with the answer in the response.
  std::function<std::optional<long long>(HttpRequest&, HttpResponse&)> admit;
  std::function<void(HttpRequest&, HttpResponse&)> answer;
  std::function<void(int status, HttpResponse&)> refuse;
  std::function<void(const HttpRequest&, HttpResponse&)> finish;
};

struct HttpService;

// Binds and listens (no SO_REUSEPORT: a port in use is an error); null
// with `error` set when the address cannot be had.
std::shared_ptr<HttpService> ListenHttp(const HttpSettings& settings, std::string& error);
int HttpPort(const HttpService& service);
void StartHttp(HttpService& service, HttpHandlers handlers);  // serves on threads of its own
void StopHttp(HttpService& service);   // stops serving and joins them

// The request parsing the server uses, on bytes in hand (for the fuzz
// target and tests): the first request of `bytes`, its body taken up to
// `bodyLimit`. 0 when it is whole and fits, else the status it is refused
// with (400, 413, 431), or -1 when the bytes end before it does.
int ParseRequestBytes(std::string_view bytes, long long bodyLimit, HttpRequest& request);

}  // namespace zo::scores
