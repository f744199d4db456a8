/*
 * Parses address ranges written "address/bits" and tests addresses against them. Both sides go
 * through ParseAddress, which keeps IPv4 in the first four bytes and turns an IPv4-mapped IPv6
 * address into plain IPv4, so a mapped client address matches an IPv4 range. Matching compares the
 * range's leading bits one at a time.
 */
#include "server/cidr.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace zo::scores {

namespace {

// The address's bytes and whether it is IPv6; an IPv4-mapped one as IPv4.
std::optional<Cidr> ParseAddress(const std::string& text) {
  Cidr a;
  // bits starts as the full length, 32 or 128, and a prefix can only narrow it.
  if (inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) {
    a.bits = 32;
    return a;
  }
  if (inet_pton(AF_INET6, text.c_str(), a.bytes.data()) != 1) return std::nullopt;
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(a.bytes.data(), kMapped, 12) == 0) {
    // The last four bytes hold the IPv4 address; they move to the front and the rest is zeroed, as
    // for plain IPv4.
    std::memmove(a.bytes.data(), a.bytes.data() + 12, 4);
    std::memset(a.bytes.data() + 4, 0, 12);
    a.bits = 32;
    return a;
  }
  a.v6 = true;
  a.bits = 128;
  return a;
}

}  // namespace

std::optional<Cidr> ParseCidr(const std::string& text) {
  const auto slash = text.find('/');
  // Without a slash, substr takes the whole text and the range is a single address.
  auto range = ParseAddress(text.substr(0, slash));
  if (!range) return std::nullopt;
  if (slash != std::string::npos) {
    int bits = -1;
    const char* first = text.data() + slash + 1;
    const char* last = text.data() + text.size();
    const auto r = std::from_chars(first, last, bits);
    if (first == last || r.ec != std::errc() || r.ptr != last || bits < 0 || bits > range->bits) return std::nullopt;
    range->bits = bits;
  }
  return range;
}

bool InRange(const Cidr& range, const std::string& address) {
  const auto a = ParseAddress(address);
  if (!a || a->v6 != range.v6) return false;
  for (int bit = 0; bit < range.bits; ++bit) {
    // Bit 9, for example, tests byte 1 with mask 0x40; bits past the prefix are never compared, so
    // /0 matches every address of the family.
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (bit % 8));
    if ((a->bytes[bit / 8] & mask) != (range.bytes[bit / 8] & mask)) return false;
  }
  return true;
}

bool InAnyRange(const std::vector<Cidr>& ranges, const std::string& address) {
  for (const Cidr& range : ranges) {
    if (InRange(range, address)) return true;
  }
  return false;
}

}  // namespace zo::scores
