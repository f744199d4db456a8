#pragma once
// Who a request comes from: the connection's own address, or behind a
// trusted proxy the address that proxy saw; and the key a client's limits
// are counted under.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zo::scores {

// An IPv4 or IPv6 network; an IPv4 one is held as its IPv4-mapped IPv6 form.
struct Cidr {
  std::array<unsigned char, 16> bytes{};
  int bits = 0;  // of the 128
};

// "ADDRESS" or "ADDRESS/BITS", IPv4 or IPv6.
std::optional<Cidr> ParseCidr(std::string_view text);
bool InCidr(const Cidr& network, std::string_view address);
bool InAny(const std::vector<Cidr>& networks, std::string_view address);

// An address in its one written form (IPv4-mapped IPv6 as IPv4), or empty
// when the text is no address.
std::string CanonicalAddress(std::string_view text);

// The client's address: for a connection from a trusted proxy the
// right-most address of X-Forwarded-For (all its header lines, in order)
// that is not itself a trusted proxy; otherwise the connection's own.
std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<Cidr>& trustedProxies);

}  // namespace zo::scores
