// The HTTP layer's own readers: whole requests through the parser with the
// server's limits, the client's address behind proxies, and the header
// values the routes read.
#include <gtest/gtest.h>

#include "server/http/client_address.h"
#include "server/http/http_server.h"
#include "server/http/request_text.h"

namespace zo::scores {
namespace {

// Each case's status is 0 for a parsed request, -1 for one whose header block has not ended yet,
// or the HTTP error status the parser returns.
TEST(HttpUnits, RequestsAreReadWithinTheirLimits) {
  // A Host line is added to most cases because an HTTP/1.1 request without one is rejected with
  // 400, as a later case shows.
  const std::string headers = "Host: h\r\n";
  struct Case {
    std::string bytes;
    int status;
    std::string body;
  };
  std::string many;
  // This makes 101 header lines, X-0 through X-100, which must fail with 431 while a single header
  // stays small.
  for (int i = 0; i < 101; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  // With a limit of 10, a Content-Length of 11 or chunks adding up to 8 + 3 = 11 bytes give 413.
  // Doubled, folded, mixed or malformed framing and Host headers give 400. The last case shows
  // that bytes after the blank line, here a folded line in what follows, are not read as part of
  // the first request.
  const Case cases[] = {
      {"GET /a%20b?x=1+2&y=%41 HTTP/1.1\r\n" + headers + "\r\n", 0, ""},
      {"POST /p HTTP/1.1\r\n" + headers + "Content-Length: 3\r\n\r\nabc", 0, "abc"},
      {"POST /p HTTP/1.1\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", 0,
       "abcde"},
      {"POST /p HTTP/1.1\r\n" + headers + "Content-Length: 11\r\n\r\n", 413, ""},
      {"POST /p HTTP/1.1\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n3\r\nabc\r\n0\r\n\r\n", 413,
       ""},
      {"GET / HTTP/1.1\r\n" + many + "\r\n", 431, ""},
      {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", 431, ""},
      {"GET /%zz HTTP/1.1\r\n" + headers + "\r\n", 400, ""},
      {"GET http://elsewhere/ HTTP/1.1\r\n" + headers + "\r\n", 400, ""},
      {"NOT A REQUEST\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: h\r\n", -1, ""},
      // Headers two readers of one stream could take for different framing, or a different site.
      {"GET / HTTP/1.1\r\nHost: h\r\nX-A: a\r\n b\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: h\r\nX-A: a\r\n\tb\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding:\r\n chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3, 3\r\n\r\nabc", 400, ""},
      {"POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: +3\r\n\r\nabc", 400, ""},
      {"GET / HTTP/1.1\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: h\r\nHost: evil.test\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: h@evil.test\r\n\r\n", 400, ""},
      {"GET / HTTP/1.1\r\nHost: h:80:80\r\n\r\n", 400, ""},
      {"GET / HTTP/1.0\r\n\r\n", 0, ""},
      {"GET / HTTP/1.1\r\nHost: [::1]:8088\r\nX-A: a b\r\n\r\n", 0, ""},
      {"GET / HTTP/1.1\r\nHost: Example.test:8088\r\n\r\nGET / HTTP/1.1\r\n folded\r\n\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    // The first 60 bytes are enough to tell the failing case apart without flooding the log.
    EXPECT_EQ(ParseRequestBytes(c.bytes, 10, request), c.status) << c.bytes.substr(0, 60);
    // A body is compared only for a request that parsed. For errors the request's fields are not
    // checked.
    if (c.status == 0) {
      EXPECT_EQ(request.body, c.body);
    }
  }
  HttpRequest request;
  // A limit of 0 still accepts a request that has no body.
  ASSERT_EQ(ParseRequestBytes("GET /a%20b?x=1+2&y=%41&z HTTP/1.1\r\nHost: h\r\n\r\n", 0, request), 0);
  // The path is percent-decoded, so %20 becomes a space.
  EXPECT_EQ(request.path, "/a b");
  // In the query, '+' decodes to a space and percent escapes are decoded too.
  EXPECT_EQ(QueryValue(request, "x"), "1 2");
  EXPECT_EQ(QueryValue(request, "y"), "A");
  // A key with no '=' is present with an empty value. A key missing from the query gives no value
  // at all.
  EXPECT_EQ(QueryValue(request, "z"), "");
  EXPECT_FALSE(QueryValue(request, "w"));
}

TEST(HttpUnits, TheClientIsTheRightMostAddressNotATrustedProxy) {
  // Trusted proxies are given as a bare address (one host) or as IPv4 and IPv6 prefixes.
  const std::vector<Cidr> proxies = {*ParseCidr("127.0.0.1"), *ParseCidr("10.0.0.0/8"), *ParseCidr("fd00::/8")};
  struct Case {
    std::string peer;
    std::vector<std::string> forwarded;
    std::vector<Cidr> trusted;
    std::string client;
  };
  // The forwarded list is walked from the right, skipping trusted proxies, and the first untrusted
  // address is the client. An unreadable entry met before any untrusted one ends the walk at the
  // peer. If every entry is a proxy, the leftmost is taken. An IPv4-mapped peer counts as its IPv4
  // address, and results are lowercased.
  const Case cases[] = {
      {"203.0.113.5", {"198.51.100.1"}, proxies, "203.0.113.5"},           // not from a proxy: its own address
      {"127.0.0.1", {"198.51.100.1"}, {}, "127.0.0.1"},                     // no proxy trusted by default
      {"127.0.0.1", {}, proxies, "127.0.0.1"},                              // a proxy's own request
      {"127.0.0.1", {"198.51.100.1"}, proxies, "198.51.100.1"},
      {"127.0.0.1", {"6.6.6.6, 198.51.100.1, 10.1.2.3"}, proxies, "198.51.100.1"},  // the left one is the client's own claim
      {"127.0.0.1", {"6.6.6.6", "198.51.100.1"}, proxies, "198.51.100.1"},  // several header lines, in order
      {"127.0.0.1", {"10.0.0.2, 10.0.0.3"}, proxies, "10.0.0.2"},            // all proxies: the farthest
      {"127.0.0.1", {"garbage, 198.51.100.1"}, proxies, "198.51.100.1"},
      {"127.0.0.1", {"198.51.100.1, garbage"}, proxies, "127.0.0.1"},
      {"::ffff:127.0.0.1", {"2001:DB8::1"}, proxies, "2001:db8::1"},
      {"fd00::5", {"2001:db8::7"}, proxies, "2001:db8::7"},
  };
  for (const Case& c : cases) {
    // The failure message names the peer and the number of header lines, since cases can share a
    // peer.
    EXPECT_EQ(ClientAddress(c.peer, c.forwarded, c.trusted), c.client) << c.peer << " " << c.forwarded.size();
  }
  // A prefix past the address width, an empty or doubled prefix, a hostname and an empty string
  // all give no range.
  for (const char* bad : {"10.0.0.0/33", "::/129", "10.0.0.0/", "host", "10.0.0.0/8/8", ""}) {
    EXPECT_FALSE(ParseCidr(bad)) << bad;
  }
  // An IPv4-mapped IPv6 address is matched against an IPv4 range.
  EXPECT_TRUE(InCidr(*ParseCidr("10.0.0.0/8"), "::ffff:10.9.9.9"));
  EXPECT_FALSE(InCidr(*ParseCidr("10.0.0.0/8"), "11.0.0.1"));
}

TEST(HttpUnits, HeaderValuesTheRoutesRead) {
  struct RangeCase {
    const char* header;
    bool whole;
    bool unsatisfiable;
    long long first;
    long long last;
  };
  // Against 100 bytes, the suffix -5 gives 95-99 and an end past the size is cut to 99. A start at
  // 100 is unsatisfiable. Several ranges, a reversed range, another unit or a non-number all fall
  // back to the whole body.
  const RangeCase ranges[] = {
      {"", true, false, 0, 0},           {"bytes=0-", false, false, 0, 99},
      {"bytes=10-19", false, false, 10, 19}, {"bytes=-5", false, false, 95, 99},
      {"bytes=90-500", false, false, 90, 99}, {"bytes=100-", false, true, 0, 0},
      {"bytes=0-,0-,0-", true, false, 0, 0},   {"bytes=5-1", true, false, 0, 0},
      {"items=0-5", true, false, 0, 0},        {"bytes=x-5", true, false, 0, 0},
  };
  for (const RangeCase& r : ranges) {
    const ByteRange got = ParseByteRange(r.header, 100);
    EXPECT_EQ(got.whole, r.whole) << r.header;
    EXPECT_EQ(got.unsatisfiable, r.unsatisfiable) << r.header;
    // First and last are compared only when an actual part is served.
    if (!got.whole && !got.unsatisfiable) {
      EXPECT_EQ(std::pair(got.first, got.last), std::pair(r.first, r.last)) << r.header;
    }
  }
  // Origin and Host match after the host is compared without regard to case and the scheme's
  // default port (80 or 443) is filled in.
  EXPECT_TRUE(SameSite("http://example.test:8088", "example.test:8088"));
  EXPECT_TRUE(SameSite("http://Example.test", "example.test:80"));
  EXPECT_TRUE(SameSite("https://example.test", "example.test:443"));
  EXPECT_TRUE(SameSite("http://[::1]:8088", "[::1]:8088"));
  EXPECT_TRUE(SameSite("http://example.test:8080", "example.test")) << "a proxy may pass the host without the port";
  // The forms that fail here are another host, the literal "null", a host that only begins with
  // the right name, a value without a scheme, another IPv6 host, and an empty value.
  for (const char* other : {"http://evil.test:8088", "null", "http://example.test.evil:8088", "example.test:8088",
                            "http://[::2]:8088", ""}) {
    EXPECT_FALSE(SameSite(other, "example.test:8088")) << other;
  }
  // A weak tag W/"b" matches "b", and "*" matches any tag.
  EXPECT_TRUE(EntityTagMatches("\"a\", W/\"b\"", "\"b\""));
  EXPECT_TRUE(EntityTagMatches("*", "\"b\""));
  EXPECT_FALSE(EntityTagMatches("\"a\"", "\"b\""));
  EXPECT_EQ(WebFilePath("/"), "/index.html");
  EXPECT_EQ(WebFilePath("/game/x.wasm"), "/game/x.wasm");
  // Rejected are dot segments, a doubled slash, a backslash, a path without a leading slash, and
  // segments whose names begin with a dot.
  for (const char* bad : {"/../etc/passwd", "/a/../../b", "/a/./b", "//etc", "/a\\b", "x", "/.git/config", "/a/.env"}) {
    EXPECT_FALSE(WebFilePath(bad)) << bad;
  }
}

}  // namespace
}  // namespace zo::scores
