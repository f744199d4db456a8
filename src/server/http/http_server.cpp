#include "server/http/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <strings.h>

#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/http/rate_limit.h"
#include "server/http/request_framing.h"
#include "server/log.h"

namespace zo::scores {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpService {
  HttpSettings settings;
  HttpHandlers handlers;
  std::atomic<int> open{0};      // connections served
  std::atomic<int> refusing{0};  // connections being refused
  std::atomic<long long> bodyBytes{0};  // bodies being read or answered, by what each may hold
  std::mutex peersMutex;
  std::unordered_map<std::string, int> peers;  // open connections by AddressKey
  // After the counts: the connections left in it when it goes count down.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::thread_pool pool;
  std::vector<std::thread> threads;
  explicit HttpService(int handlerThreads) : pool(static_cast<std::size_t>(handlerThreads)) {}
};

namespace {

using Clock = std::chrono::steady_clock;
using HeadParser = http::request_parser<http::empty_body>;
using BodyParser = http::request_parser<http::string_body>;

constexpr std::size_t kReadBuffer = 16 * 1024;  // header, chunk lines, and pipelined requests waiting
constexpr int kLingerSeconds = 2;  // for a refused request's unread bytes, so the refusal is not reset away
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr int kMaxRefusing = 256;

void Configure(HeadParser& parser) {
  parser.header_limit(kMaxHeaderBytes);
  // The route's limit is set once the header is known. (Not boost::none: Beast 1.74 then
  // takes every declared length for over the limit.)
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  parser.eager(false);
}

// The header as the routes see it; 0, or the status it is refused with.
int ReadHead(const http::request<http::empty_body>& head, HttpRequest& out) {
  int count = 0;
  for (const auto& field : head) {
    if (++count > kMaxHeaderCount) return 431;
    out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  if (const int fault = FramingFault(out.headers, head.version())) return fault;
  out.method = std::string(head.method_string());
  out.target = std::string(head.target());
  if (!SplitTarget(out.target, out.path, out.query)) return 400;
  return 0;
}

int StatusOf(const beast::error_code& ec) {
  if (ec == http::error::header_limit) return 431;
  if (ec == http::error::body_limit) return 413;
  return 400;
}

std::vector<std::string> ForwardedFor(const HttpRequest& request) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers) {
    if (SameName(name, "X-Forwarded-For")) lines.push_back(value);
  }
  return lines;
}

std::string PeerOf(const tcp::socket& socket) {
  beast::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  if (ec) return "unknown";
  return CanonicalAddress(endpoint.address().to_string());
}

// Counts a connection from `key`; false, counting nothing, past the cap.
bool JoinPeer(HttpService& service, const std::string& key) {
  const std::lock_guard lock(service.peersMutex);
  int& count = service.peers[key];
  if (count >= service.settings.maxPerAddress) {
    if (count == 0) service.peers.erase(key);
    return false;
  }
  ++count;
  return true;
}

void LeavePeer(HttpService& service, const std::string& key) {
  const std::lock_guard lock(service.peersMutex);
  const auto at = service.peers.find(key);
  if (at != service.peers.end() && --at->second <= 0) service.peers.erase(at);
}

// Closes the sending side at once, and the socket once the client's
// unread bytes are drained or the time is up.
struct Linger : std::enable_shared_from_this<Linger> {
  std::shared_ptr<beast::tcp_stream> stream;
  std::function<void()> done;
  std::array<char, 4096> scratch{};
  std::size_t drained = 0;

  void Next() {
    stream->async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained += n;
      if (!ec && self->drained <= kLingerBytes) return self->Next();
      beast::error_code ignored;
      self->stream->socket().close(ignored);
      if (self->done) self->done();
    });
  }
};

void CloseSoftly(std::shared_ptr<beast::tcp_stream> stream, std::function<void()> done) {
  beast::error_code ignored;
  stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream->expires_after(std::chrono::seconds(kLingerSeconds));
  auto linger = std::make_shared<Linger>();
  linger->stream = std::move(stream);
  linger->done = std::move(done);
  linger->Next();
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpService& service, tcp::socket socket, std::string peer, std::string peerKey)
      : service_(service),
        stream_(std::make_shared<beast::tcp_stream>(std::move(socket))),
        buffer_(kReadBuffer),
        peer_(std::move(peer)),
        peerKey_(std::move(peerKey)) {}
  ~Session() {
    ReleaseBody();
    if (!peerKey_.empty()) LeavePeer(service_, peerKey_);
    --service_.open;
  }

  void Start() { ReadHeader(); }

 private:
  void ReadHeader() {
    request_ = HttpRequest{};
    request_.peer = peer_;
    request_.client = peer_;
    head_.emplace();
    Configure(*head_);
    scanned_ = 0;
    stream_->expires_after(std::chrono::seconds(service_.settings.requestSeconds));
    ReadMoreHeader();
  }

  // The header is read here rather than by Beast's reader so that its raw
  // lines are seen: Beast joins a folded line onto the one before it, which
  // a proxy in front may read otherwise, so a folded line is refused.
  void ReadMoreHeader() {
    if (buffer_.size() > 0) {
      const std::string_view bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
      if (HasFoldedLine(bytes, scanned_)) return OnHeader(http::error::bad_field);
      beast::error_code ec;
      const std::size_t used = head_->put(buffer_.data(), ec);
      buffer_.consume(used);
      scanned_ = bytes.size() - used;
      if (ec && ec != http::error::need_more) return OnHeader(ec);
      if (head_->is_header_done()) return OnHeader({});
    }
    const std::size_t room = buffer_.max_size() - buffer_.size();
    if (room == 0) return OnHeader(http::error::buffer_overflow);
    stream_->async_read_some(buffer_.prepare(room), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->buffer_.commit(n);
      if (ec) return self->OnHeader(ec);
      self->ReadMoreHeader();
    });
  }

  void OnHeader(beast::error_code ec) {
    started_ = Clock::now();
    if (ec) return Failed(ec);
    const int fault = ReadHead(head_->get(), request_);
    request_.client = ClientAddress(peer_, ForwardedFor(request_), service_.settings.trustedProxies);
    keepAlive_ = head_->get().keep_alive();
    version_ = head_->get().version();
    if (fault) return Refuse(fault);
    HttpResponse refusal;
    const auto limit = service_.handlers.admit(request_, refusal);
    if (!limit) {
      refusal.close = true;  // its body, if any, is never read: it must not be taken for a request
      return Send(std::move(refusal));
    }
    if (head_->content_length().value_or(0) > static_cast<std::uint64_t>(*limit)) return Refuse(413);
    if (!HoldBody(head_->chunked() ? *limit : static_cast<long long>(head_->content_length().value_or(0)))) {
      return Refuse(503);
    }
    body_.emplace(std::move(*head_));
    body_->body_limit(static_cast<std::uint64_t>(*limit));
    const std::string* expect = FindHeader(request_.headers, "Expect");
    if (expect && strcasecmp(expect->c_str(), "100-continue") == 0 && version_ == 11) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return asio::async_write(*stream_, asio::buffer(kContinue.data(), kContinue.size()),
                               [self = shared_from_this()](beast::error_code e, std::size_t) {
                                 if (e) return self->Failed(e);
                                 self->ReadBody();
                               });
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(*stream_, buffer_, *body_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec) return Failed(ec);
    request_.body = std::move(body_->get().body());
    body_.reset();
    stream_->expires_never();  // the answer's own time starts when it is written
    asio::post(service_.pool, [self = shared_from_this()] {
      HttpResponse response;
      self->service_.handlers.answer(self->request_, response);
      asio::dispatch(self->stream_->get_executor(),
                     [self, r = std::move(response)]() mutable { self->Send(std::move(r)); });
    });
  }

  // A read that ended: quietly when nothing of a request came, otherwise
  // with the status of what was wrong with it.
  void Failed(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::eof || (ec == http::error::partial_message)) {
      beast::error_code ignored;
      stream_->socket().shutdown(tcp::socket::shutdown_both, ignored);
      stream_->socket().close(ignored);
      return;
    }
    started_ = Clock::now();
    Refuse(StatusOf(ec));
  }

  void Refuse(int status) {
    HttpResponse response;
    service_.handlers.refuse(status, response);
    response.close = true;
    Send(std::move(response));
  }

  // Takes `bytes` of the bodies' allowance until the answer is sent;
  // false, taking nothing, when that would pass it.
  bool HoldBody(long long bytes) {
    if (bytes <= 0) return true;
    long long held = service_.bodyBytes.load();
    do {
      if (held + bytes > service_.settings.maxBodyMemory) return false;
    } while (!service_.bodyBytes.compare_exchange_weak(held, held + bytes));
    bodyHeld_ = bytes;
    return true;
  }

  void ReleaseBody() {
    service_.bodyBytes -= bodyHeld_;
    bodyHeld_ = 0;
  }

  void Send(HttpResponse response) {
    ReleaseBody();
    request_.body.clear();
    request_.body.shrink_to_fit();
    service_.handlers.finish(request_, response);
    const bool close = response.close || !keepAlive_;
    const bool head = request_.method == "HEAD";
    const auto status = static_cast<http::status>(response.status);
    long long bytes = static_cast<long long>(response.body.size());
    auto fill = [&](auto& message) {
      message.version(version_ ? version_ : 11);
      message.result(status);
      for (const auto& [name, value] : response.headers) message.set(name, value);
      message.keep_alive(!close);
    };
    stream_->expires_after(std::chrono::seconds(service_.settings.requestSeconds * 2));
    beast::error_code opened;
    http::file_body::value_type file;
    if (!response.file.empty()) file.open(response.file.c_str(), beast::file_mode::scan, opened);
    if (!response.file.empty() && !opened && !head) {
      auto message = std::make_shared<http::response<http::file_body>>();
      bytes = static_cast<long long>(file.size());
      Logged(response.status, bytes);
      message->body() = std::move(file);
      fill(*message);
      message->prepare_payload();
      Write(message, close);
    } else if (!response.file.empty() && opened) {
      HttpResponse missing;
      service_.handlers.refuse(404, missing);
      return Send(std::move(missing));
    } else if (head || response.status == 204 || response.status == 304) {
      auto message = std::make_shared<http::response<http::empty_body>>();
      Logged(response.status, 0);
      fill(*message);
      if (head) message->content_length(response.file.empty() ? response.body.size() : file.size());
      Write(message, close);
    } else {
      auto message = std::make_shared<http::response<http::string_body>>();
      Logged(response.status, bytes);
      message->body() = std::move(response.body);
      fill(*message);
      message->prepare_payload();
      Write(message, close);
    }
  }

  template <typename Message>
  void Write(std::shared_ptr<Message> message, bool close) {
    http::async_write(*stream_, *message, [self = shared_from_this(), message, close](beast::error_code ec, std::size_t) {
      self->Written(ec, close);
    });
  }

  // Logged as the answer is handed to the socket, so that the line is there
  // before the client can have the answer.
  void Logged(int status, long long bytes) {
    const auto taken = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
    LogAccess({request_.client, request_.method.empty() ? "-" : request_.method,
               request_.path.empty() ? "-" : request_.path, status, bytes, taken});
  }

  void Written(beast::error_code ec, bool close) {
    if (ec) {
      beast::error_code ignored;
      stream_->socket().close(ignored);
      return;
    }
    if (close) return CloseSoftly(stream_, [self = shared_from_this()] {});
    ReadHeader();
  }

  HttpService& service_;
  std::shared_ptr<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  std::string peer_;
  std::string peerKey_;  // empty when not counted against its address
  long long bodyHeld_ = 0;
  std::optional<HeadParser> head_;
  std::size_t scanned_ = 0;  // bytes of the buffered header looked at for folded lines
  std::optional<BodyParser> body_;
  HttpRequest request_;
  bool keepAlive_ = true;
  unsigned version_ = 11;
  Clock::time_point started_{};
};

// Past a cap: the refusal is written without reading anything of the request.
void RefuseConnection(HttpService& service, tcp::socket socket, int status) {
  if (service.refusing >= kMaxRefusing) {
    beast::error_code ignored;
    socket.close(ignored);
    return;
  }
  ++service.refusing;
  HttpResponse response;
  service.handlers.refuse(status, response);
  service.handlers.finish(HttpRequest{}, response);
  auto message = std::make_shared<http::response<http::string_body>>();
  message->version(11);
  message->result(static_cast<http::status>(status));
  for (const auto& [name, value] : response.headers) message->set(name, value);
  message->body() = response.body;
  message->keep_alive(false);
  message->prepare_payload();
  auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
  stream->expires_after(std::chrono::seconds(kLingerSeconds));
  http::async_write(*stream, *message, [stream, message, &service](beast::error_code, std::size_t) {
    CloseSoftly(stream, [&service] { --service.refusing; });
  });
}

void Accept(HttpService& service) {
  service.acceptor.async_accept(asio::make_strand(service.io), [&service](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !service.acceptor.is_open()) return;
    if (!ec) {
      std::string peer = PeerOf(socket);
      // A trusted proxy speaks for many clients: they are counted by their own addresses behind it.
      std::string key = InAny(service.settings.trustedProxies, peer) ? std::string() : AddressKey(peer);
      if (service.open >= service.settings.maxConnections) {
        RefuseConnection(service, std::move(socket), 503);
      } else if (!key.empty() && !JoinPeer(service, key)) {
        RefuseConnection(service, std::move(socket), 429);
      } else {
        ++service.open;
        std::make_shared<Session>(service, std::move(socket), std::move(peer), std::move(key))->Start();
      }
    } else if (ec == asio::error::no_descriptors) {
      Log("out of file descriptors: a connection waits");  // the listen queue keeps it until one is free
    }
    Accept(service);
  });
}

}  // namespace

std::shared_ptr<HttpService> ListenHttp(const HttpSettings& settings, std::string& error) {
  auto service = std::make_shared<HttpService>(settings.handlerThreads);
  service->settings = settings;
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.listen.host, ec);
  if (ec) {
    error = "cannot listen on " + settings.listen.host + ": not an IP address";
    return nullptr;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings.listen.port));
  auto& acceptor = service->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only lets a restarted server take the port out of
  // TIME_WAIT; two listeners on one port are still refused.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(kListenBacklog, ec);
  if (ec) {
    const bool v6 = settings.listen.host.find(':') != std::string::npos;
    error = "cannot listen on " + std::string(v6 ? "[" : "") + settings.listen.host + (v6 ? "]" : "") + ":" +
            std::to_string(settings.listen.port) + ": " + ec.message();
    return nullptr;
  }
  return service;
}

int HttpPort(const HttpService& service) {
  beast::error_code ec;
  return service.acceptor.local_endpoint(ec).port();
}

void StartHttp(HttpService& service, HttpHandlers handlers) {
  service.handlers = std::move(handlers);
  Accept(service);
  for (int i = 0; i < service.settings.ioThreads; ++i) service.threads.emplace_back([&service] { service.io.run(); });
}

void StopHttp(HttpService& service) {
  asio::post(service.io, [&service] {
    beast::error_code ignored;
    service.acceptor.close(ignored);
  });
  service.io.stop();
  for (std::thread& t : service.threads) t.join();
  service.threads.clear();
  service.pool.join();
}

// Puts bytes into the parser from `used` on until `done`: 0, -1 when the
// bytes end first, or the status of what is wrong.
template <typename Parser, typename Done>
int Feed(Parser& parser, std::string_view bytes, std::size_t& used, Done done) {
  beast::error_code ec;
  while (!done(parser)) {
    const std::size_t n = parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
    used += n;
    if (ec == http::error::need_more || (!ec && n == 0)) return -1;
    if (ec) return StatusOf(ec);
  }
  return 0;
}

int ParseRequestBytes(std::string_view bytes, long long bodyLimit, HttpRequest& request) {
  if (HasFoldedLine(bytes)) return 400;
  HeadParser head;
  Configure(head);
  std::size_t used = 0;
  if (const int fault = Feed(head, bytes, used, [](const HeadParser& p) { return p.is_header_done(); })) return fault;
  if (const int fault = ReadHead(head.get(), request)) return fault;
  if (head.content_length().value_or(0) > static_cast<std::uint64_t>(bodyLimit)) return 413;
  BodyParser body(std::move(head));
  body.body_limit(static_cast<std::uint64_t>(bodyLimit));
  if (const int fault = Feed(body, bytes, used, [](const BodyParser& p) { return p.is_done(); })) return fault;
  request.body = std::move(body.get().body());
  return 0;
}

}  // namespace zo::scores
