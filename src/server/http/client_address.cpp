/*
 * Parses addresses and CIDR networks into one 16-byte form, with IPv4 held as IPv4-mapped IPv6, so
 * one bitwise match serves both families. CanonicalAddress writes those bytes back as text, so
 * equal addresses compare equal as strings. ClientAddress trusts X-Forwarded-For only when the
 * peer is in a trusted network. It then walks the header from the right, taking each hop until one
 * is untrusted or is not an address.
 */
#include "server/http/client_address.h"

#include <arpa/inet.h>

#include <cstdio>

namespace zo::scores {

namespace {

std::optional<std::array<unsigned char, 16>> AddressBytes(std::string_view text) {
  // 45 is one less than INET6_ADDRSTRLEN. Longer text is refused before it is copied.
  if (text.empty() || text.size() > 45) return std::nullopt;
  const std::string copy(text);
  std::array<unsigned char, 16> bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    bytes[10] = 0xff;
    bytes[11] = 0xff;
    const auto* b = reinterpret_cast<const unsigned char*>(&v4.s_addr);
    for (int i = 0; i < 4; ++i) bytes[12 + i] = b[i];
    return bytes;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) != 1) return std::nullopt;
  for (int i = 0; i < 16; ++i) bytes[i] = v6.s6_addr[i];
  return bytes;
}

bool Mapped(const std::array<unsigned char, 16>& bytes) {
  for (int i = 0; i < 10; ++i) {
    if (bytes[i] != 0) return false;
  }
  return bytes[10] == 0xff && bytes[11] == 0xff;
}

std::string Written(const std::array<unsigned char, 16>& bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  if (Mapped(bytes)) {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
  }
  in6_addr v6{};
  for (int i = 0; i < 16; ++i) v6.s6_addr[i] = bytes[i];
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<Cidr> ParseCidr(std::string_view text) {
  const auto slash = text.find('/');
  const auto bytes = AddressBytes(text.substr(0, slash));
  if (!bytes) return std::nullopt;
  Cidr network{*bytes, 128};
  const int base = Mapped(*bytes) && text.substr(0, slash).find(':') == std::string_view::npos ? 96 : 0;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    // At most three digits keep `bits` small. The check after the loop caps IPv4 at 32 and IPv6 at
    // 128.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    int bits = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      bits = bits * 10 + (c - '0');
    }
    if (bits > 128 - base) return std::nullopt;
    network.bits = base + bits;
  }
  return network;
}

bool InCidr(const Cidr& network, std::string_view address) {
  const auto bytes = AddressBytes(address);
  if (!bytes) return false;
  for (int bit = 0; bit < network.bits; ++bit) {
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (bit % 8));
    if (((*bytes)[bit / 8] & mask) != (network.bytes[bit / 8] & mask)) return false;
  }
  return true;
}

bool InAny(const std::vector<Cidr>& networks, std::string_view address) {
  for (const Cidr& network : networks) {
    if (InCidr(network, address)) return true;
  }
  return false;
}

std::string CanonicalAddress(std::string_view text) {
  const auto bytes = AddressBytes(Trimmed(text));
  return bytes ? Written(*bytes) : std::string();
}

std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<Cidr>& trustedProxies) {
  // Peer text that is no address, such as "unknown", is kept as written.
  const std::string own = CanonicalAddress(peer).empty() ? peer : CanonicalAddress(peer);
  if (forwardedFor.empty() || !InAny(trustedProxies, own)) return own;
  std::vector<std::string_view> hops;
  // Every header line is split on commas and trimmed. An empty entry becomes an empty hop, which
  // ends the walk below.
  for (const std::string& line : forwardedFor) {
    std::string_view rest = line;
    while (true) {
      const auto comma = rest.find(',');
      hops.push_back(Trimmed(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  std::string client = own;
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    const std::string address = CanonicalAddress(*hop);
    // A trusted proxy writes only addresses: anything else was sent by the
    // client or an untrusted hop, so the last trusted hop's view stands.
    if (address.empty()) return client;
    client = address;
    if (!InAny(trustedProxies, address)) return client;
  }
  return client;
}

}  // namespace zo::scores
