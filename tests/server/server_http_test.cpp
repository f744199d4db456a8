// The server's HTTP layer against raw sockets: what is refused before its
// body is read closes the connection, pipelined requests keep their order,
// slow clients and the connection cap, the client's address behind a
// trusted proxy, the table's caching and a port already in use.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "server_harness.h"

namespace zo::test {
namespace {

// Each test gets a fresh temp folder holding its SQLite database; servers started in a test body
// are destroyed before TearDown removes the folder.
class ServerHttp : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshTempFolder("http"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  ServerProcess Start(std::vector<std::string> extra) {
    // No file-size limit is set for these servers.
    return StartServer({"sqlite:" + folder_ + "/scores.sqlite", std::move(extra), {}});
  }
  std::string folder_;
};

// A connection of the test's own; reads wait at most 60 s.
struct Socket {
  // Stays -1 if connect fails, which makes Send return false.
  int fd = -1;
  explicit Socket(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The 60 s receive timeout bounds every ReadAll and ReadOne wait.
    const timeval wait{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      close(fd);
      fd = -1;
    }
  }
  Socket(const Socket&) = delete;
  Socket(Socket&& other) noexcept : fd(other.fd) { other.fd = -1; }
  ~Socket() {
    if (fd >= 0) close(fd);
  }
  bool Send(const std::string& bytes) const {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a partial send
    // counts as failure.
    return fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes; `closed` says whether it did (rather than the wait ending).
  std::string ReadAll(bool& closed) const {
    std::string all;
    char buffer[4096];
    while (true) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        all.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      // recv returns 0 on an orderly close and a reset also counts as closed. A receive timeout
      // ends the read with closed false.
      closed = n == 0 || errno == ECONNRESET;
      return all;
    }
  }
  // One answer's header and Content-Length body.
  std::string ReadOne() const {
    // Reads one byte at a time so it never takes bytes of a following pipelined answer. The length
    // is parsed 16 characters past the exact name "Content-Length: ", and stoul stops at the CR.
    // Without that header only the head is returned, as for a 100 Continue.
    std::string all;
    char c;
    while (all.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) all += c;
    const auto at = all.find("Content-Length: ");
    std::size_t length = at == std::string::npos ? 0 : std::stoul(all.substr(at + 16));
    while (length > 0 && recv(fd, &c, 1, 0) == 1) {
      all += c;
      --length;
    }
    return all;
  }
};

// Counts status lines. A body that was taken as a pipelined request adds a second one, so a result
// of 2 shows smuggling.
int Answers(const std::string& text) {
  int count = 0;
  for (auto at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) ++count;
  return count;
}

// The 500 sockets of the slow-client test need more descriptors than a usual soft limit, so the
// soft limit is raised to the hard one.
void RaiseFileLimit() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

TEST_F(ServerHttp, ARequestRefusedBeforeItsBodyClosesTheConnectionUnread) {
  // The trusted proxy lets each case's X-Forwarded-For count as its own client, and the submit
  // rate of 1 allows one submission per address.
  ServerProcess server = Start({"--max-body", "4096", "--submit-rate", "1", "--trusted-proxy", "127.0.0.1",
                                "--workers", "0"});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
  // A complete GET placed where a body would be; a second answer means the server read it as a
  // request.
  const std::string smuggled = "GET /api/boards HTTP/1.1\r\n" + host + "\r\n";
  const auto post = [&](const std::string& from, const std::string& more, const std::string& body) {
    return "POST /api/runs?initials=ABC HTTP/1.1\r\n" + host + "X-Forwarded-For: " + from + "\r\n" + more +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  std::string chunked = "POST /api/runs?initials=ABC HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n";
  // Five 1000-byte chunks (3e8 in hex) total 5000 bytes, past the 4096 body limit.
  for (int i = 0; i < 5; ++i) chunked += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
  std::string many = "GET /api/boards HTTP/1.1\r\n" + host;
  // 101 header lines beyond Host, for the 431 case.
  for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  struct Case {
    std::string bytes;
    std::string status;
  };
  // The first takes 10.0.0.1's one submission; each later case comes from an address of its own.
  {
    Socket first(server.port);
    ASSERT_TRUE(first.Send(post("10.0.0.1", "Connection: close\r\n", "x")));
    bool closed = false;
    ASSERT_EQ(first.ReadAll(closed).substr(0, 12), "HTTP/1.1 202");
  }
  const Case cases[] = {
      {post("10.0.0.1", "", smuggled), "429"},
      {post("10.0.0.2", "", std::string(5000, 'x') + smuggled), "413"},
      {post("10.0.0.3", "Content-Encoding: gzip\r\n", smuggled), "415"},
      {post("10.0.0.4", "Origin: http://elsewhere.test\r\n", smuggled), "403"},
      {"GET /api/top HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(smuggled.size()) + "\r\n\r\n" +
           smuggled, "413"},
      {"DELETE /api/runs/1 HTTP/1.1\r\n" + host + "X-Forwarded-For: 10.0.0.1\r\n\r\n" + smuggled, "429"},
      {chunked + smuggled, "413"},
      {many + "\r\n" + smuggled, "431"},
      {"GET /api/boards HTTP/1.1\r\n" + host + "X-Long: " + std::string(9000, 'a') + "\r\n\r\n" + smuggled, "431"},
      // Framing a proxy in front could read otherwise: a body it would see where the server saw none.
      {"POST /api/runs?initials=ABC HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, identity\r\n\r\n" + smuggled,
       "400"},
      {"POST /api/runs?initials=ABC HTTP/1.1\r\n" + host + "X-Note: a\r\n Content-Length: 40\r\n\r\n" + smuggled,
       "400"},
  };
  // A fresh connection per case; each must get its status, exactly one answer, and a close.
  for (const Case& c : cases) {
    Socket connection(server.port);
    ASSERT_TRUE(connection.Send(c.bytes));
    bool closed = false;
    const std::string answer = connection.ReadAll(closed);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.status) << c.bytes.substr(0, 120) << "\n" << answer;
    EXPECT_EQ(Answers(answer), 1) << "the unread body was taken for a request: " << answer;
    EXPECT_TRUE(closed);
  }
  // The same site's page may submit, in a chunked body too.
  Socket same(server.port);
  // A same-origin page sends the 3-byte chunk "abc" and the terminating zero chunk, which is
  // accepted with 202.
  ASSERT_TRUE(same.Send("POST /api/runs?initials=ABC HTTP/1.1\r\n" + host + "X-Forwarded-For: 10.0.0.9\r\n" +
                        "Origin: http://127.0.0.1:" + std::to_string(server.port) +
                        "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n"));
  bool closed = false;
  EXPECT_EQ(same.ReadAll(closed).substr(0, 12), "HTTP/1.1 202");
}

TEST_F(ServerHttp, PipelinedRequestsAreAnsweredInOrder) {
  // The first request targets a run that does not exist, and the last has limit=0 and Connection:
  // close, so ReadAll ends after the third answer.
  ServerProcess server = Start({"--workers", "0"});
  Socket connection(server.port);
  const std::string host = "Host: h\r\n";
  ASSERT_TRUE(connection.Send("GET /api/runs/7 HTTP/1.1\r\n" + host + "\r\nGET /api/boards HTTP/1.1\r\n" + host +
                              "\r\nGET /api/top?limit=0 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"));
  bool closed = false;
  const std::string all = connection.ReadAll(closed);
  std::vector<std::string> statuses;
  // The three status digits follow the 9-character "HTTP/1.1 ".
  for (auto at = all.find("HTTP/1.1 "); at != std::string::npos; at = all.find("HTTP/1.1 ", at + 1)) {
    statuses.push_back(all.substr(at + 9, 3));
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"404", "200", "400"})) << all;
}

TEST_F(ServerHttp, SlowClientsNeitherStopTheServiceNorHoldItForever) {
  RaiseFileLimit();
  // Requests time out after 20 s. The per-address cap of 1000 keeps all 500 loopback connections
  // from being refused as one address.
  ServerProcess server = Start({"--workers", "0", "--request-timeout", "20", "--max-per-address", "1000"});
  std::vector<Socket> slow;
  // Each connection sends only the first byte of a request line.
  for (int i = 0; i < 500; ++i) {
    slow.emplace_back(server.port);
    ASSERT_TRUE(slow.back().Send("G")) << i;
  }
  for (const Socket& s : slow) ASSERT_TRUE(s.Send("E"));  // one more header byte each, as a slow client sends
  // Goes through httplib on a new connection, beside the 500 unfinished ones.
  const Reply answer = server.Get("/api/boards");
  EXPECT_EQ(answer.status, 200) << "a normal request beside 500 slow ones";
  // A request that never arrives whole is closed when its time is up.
  bool closed = false;
  // Blocks for up to the socket's 60 s timeout; the server's 20 s request timeout should close it
  // first.
  slow.front().ReadAll(closed);
  EXPECT_TRUE(closed) << "the slow request was not closed within the test's wait";
}

TEST_F(ServerHttp, PastTheConnectionCapANewConnectionGets503Unread) {
  ServerProcess server = Start({"--workers", "0", "--max-connections", "3"});
  std::vector<Socket> held;
  for (int i = 0; i < 3; ++i) {
    held.emplace_back(server.port);
    ASSERT_TRUE(held.back().Send("GET /api/boards HTTP/1.1\r\nHost: h\r\n\r\n"));
    // ReadOne is used because the connection stays open, so ReadAll would wait out its timeout.
    ASSERT_EQ(held.back().ReadOne().substr(0, 12), "HTTP/1.1 200");  // served, and kept open
  }
  // A fourth connection past the cap of 3 is answered without sending anything.
  Socket over(server.port);  // sends nothing at all
  bool closed = false;
  const std::string answer = over.ReadAll(closed);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 503") << answer;
  EXPECT_TRUE(closed);
}

TEST_F(ServerHttp, OneAddressTakesNeitherEveryConnectionNorEveryBodysMemory) {
  // Returns the status line plus whether the server closed, for example "HTTP/1.1 429 closed".
  const auto refused = [](const Socket& s) {
    bool closed = false;
    const std::string answer = s.ReadAll(closed);
    return answer.substr(0, 12) + (closed ? " closed" : " open");
  };
  const auto served = [](const Socket& s) { return s.ReadOne().substr(0, 12); };
  const std::string get = "GET /api/boards HTTP/1.1\r\nHost: h\r\n\r\n";
  {
    // Two connections are allowed per address, and all of them come from loopback here.
    ServerProcess server = Start({"--workers", "0", "--max-per-address", "2"});
    std::vector<Socket> held;
    for (int i = 0; i < 2; ++i) {
      held.emplace_back(server.port);
      ASSERT_TRUE(held.back().Send(get));
      ASSERT_EQ(served(held.back()), "HTTP/1.1 200");  // served, and kept open
    }
    Socket third(server.port);  // sends nothing
    EXPECT_EQ(refused(third), "HTTP/1.1 429 closed") << "a third connection from one address, unread";
  }
  {
    // A trusted proxy speaks for many: its connections are not counted as one address's.
    ServerProcess server = Start({"--workers", "0", "--max-per-address", "1", "--trusted-proxy", "127.0.0.1/32"});
    std::vector<Socket> held;
    for (int i = 0; i < 3; ++i) {
      held.emplace_back(server.port);
      ASSERT_TRUE(held.back().Send(get));
      EXPECT_EQ(served(held.back()), "HTTP/1.1 200") << i;
    }
  }
  {
    // A body the server has said it will read ("100 Continue") holds its declared
    // length, a chunked one the route's limit, until its answer is written.
    ServerProcess server = Start(
        {"--workers", "0", "--max-body", "2048", "--max-body-memory", "3000", "--submit-rate", "0"});
    // Sends only headers with Expect: 100-continue, so the server decides before any body. An
    // empty length means chunked, and the socket is moved out to the caller.
    const auto post = [&](const std::string& length) {
      Socket s(server.port);
      const std::string framing = length.empty() ? "Transfer-Encoding: chunked" : "Content-Length: " + length;
      s.Send("POST /api/runs?initials=ABC HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n" + framing + "\r\n\r\n");
      return s;
    };
    // The memory cap is 3000. a holds 2000, so 1001 more would make 3001 and is refused, while
    // 1000 more makes exactly 3000 and fits. Once a is answered only 1000 remain held, so a
    // chunked body reserving the 2048 limit (3048) is refused. After b is answered, a chunked body
    // fits.
    Socket a = post("2000");
    ASSERT_EQ(served(a), "HTTP/1.1 100");
    EXPECT_EQ(refused(post("1001")), "HTTP/1.1 503 closed") << "2000 + 1001 bytes held at once";
    Socket b = post("1000");
    ASSERT_EQ(served(b), "HTTP/1.1 100") << "2000 + 1000 fit";
    ASSERT_TRUE(a.Send(std::string(2000, 'x')));
    ASSERT_EQ(served(a).substr(0, 9), "HTTP/1.1 ");  // answered: its 2000 are free again
    EXPECT_EQ(refused(post("")), "HTTP/1.1 503 closed") << "1000 + a chunked body's 2048";
    ASSERT_TRUE(b.Send(std::string(1000, 'x')));
    ASSERT_EQ(served(b).substr(0, 9), "HTTP/1.1 ");
    EXPECT_EQ(served(post("")), "HTTP/1.1 100");
  }
}

TEST_F(ServerHttp, TheClientBehindATrustedProxyIsCountedAndLoggedByItsOwnAddress) {
  // All loopback addresses and fd00::/8 are trusted proxies, so the forwarded client is counted,
  // and each log line is written as JSON.
  ServerProcess server = Start({"--workers", "0", "--submit-rate", "1", "--trusted-proxy", "127.0.0.0/8",
                                "--trusted-proxy", "fd00::/8", "--log-format", "json"});
  const auto post = [&](const std::string& from) {
    return server.Send("POST", "/api/runs?initials=ABC", {{"X-Forwarded-For", from}}, "1 tap space\n9 end\n").status;
  };
  // One submission a minute each: an IPv4 address, an IPv6 /64.
  EXPECT_NE(post("198.51.100.1"), 429);
  EXPECT_EQ(post("198.51.100.1"), 429);
  EXPECT_NE(post("198.51.100.2"), 429);
  EXPECT_NE(post("2001:db8:1:2::1"), 429);
  // fd00::1 is a trusted proxy, so the client is the address before it, which shares its /64 with
  // the earlier 2001:db8:1:2::1.
  EXPECT_EQ(post("2001:db8:1:2:ffff::9, fd00::1"), 429) << "the same /64, through two proxies";
  EXPECT_NE(post("2001:db8:1:3::1"), 429);
  EXPECT_EQ(server.Send("DELETE", "/api/runs/1", {{"X-Forwarded-For", "198.51.100.2"}}).status, 429);
  // Every log line is one JSON object; the access lines name the client, not the proxy.
  std::istringstream lines(ReadText(server.log));
  std::string line;
  int accessLines = 0;
  // A line that is not a JSON object fails the test; lines without an access key are skipped.
  while (std::getline(lines, line)) {
    const auto entry = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(entry.is_object()) << line;
    if (!entry.contains("access")) continue;
    ++accessLines;
    EXPECT_NE(entry["client"].get<std::string>().rfind("127.", 0), 0u) << line;
    EXPECT_TRUE(entry["status"].is_number() && entry["bytes"].is_number() && entry["ms"].is_number()) << line;
  }
  // Seven requests were made above, one access line each.
  EXPECT_EQ(accessLines, 7);
}

TEST_F(ServerHttp, TheTablesAnswersAreTaggedAndKeptBriefly) {
  ServerProcess server = Start({"--workers", "0"});
  // Both table routes must answer with a short public cache time and an ETag.
  for (const char* path : {"/api/top", "/api/boards"}) {
    const Reply first = server.Get(path);
    EXPECT_EQ(first.header("Cache-Control"), "public, max-age=5") << path;
    const std::string tag = first.header("ETag");
    ASSERT_FALSE(tag.empty()) << path;
    // Sending back the same tag gets 304 with an empty body; a different tag gets the full 200.
    const Reply again = server.Send("GET", path, {{"If-None-Match", tag}});
    EXPECT_EQ(again.status, 304) << path;
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(server.Send("GET", path, {{"If-None-Match", "\"other\""}}).status, 200);
    const Reply head = server.Send("HEAD", path, {});
    EXPECT_EQ(head.status, 200) << path;
    EXPECT_EQ(head.header("ETag"), tag) << "a HEAD is answered as its GET, without the body";
  }
  // A run's own page is not to be cached, unlike the tables.
  const long long id = server.Post("/api/runs?initials=ABC", "1 tap space\n9 end\n").json["id"].get<long long>();
  EXPECT_EQ(server.Get("/api/runs/" + std::to_string(id)).header("Cache-Control"), "no-store");
}

TEST_F(ServerHttp, ASecondServerOnAPortInUseFailsWithOneClearLine) {
  ServerProcess server = Start({"--workers", "0"});
  const std::string out = folder_ + "/second.out";
  // std::system runs this through the shell, so both output streams go to one file.
  const std::string command = std::string(ZO_SCORES_PATH) + " serve --workers 0 --listen 127.0.0.1:" +
                              std::to_string(server.port) + " --db sqlite:" + folder_ + "/other.sqlite >" + out +
                              " 2>&1";
  // std::system returns a wait status, so WEXITSTATUS extracts the exit code, which must be 1.
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const std::string said = ReadText(out);
  // rfind at position 0 tests for the prefix, and exactly one newline means a single line was
  // written.
  EXPECT_EQ(said.rfind("zenthopulas-scores: cannot listen on 127.0.0.1:" + std::to_string(server.port) + ": ", 0), 0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace zo::test
