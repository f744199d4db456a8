#pragma once
// Address ranges written as CIDR ("127.0.0.0/8", "::1/128", or one address),
// and whether a client's address lies in one.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zo::scores {

struct Cidr {
  std::array<unsigned char, 16> bytes{};  // IPv4 in the first four
  int bits = 0;
  bool v6 = false;
};

std::optional<Cidr> ParseCidr(const std::string& text);
// `address` as text; an IPv4 address mapped into IPv6 (::ffff:a.b.c.d) counts as IPv4.
bool InRange(const Cidr& range, const std::string& address);
bool InAnyRange(const std::vector<Cidr>& ranges, const std::string& address);

}  // namespace zo::scores
