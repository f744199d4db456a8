/*
 * Keeps a token bucket per address key under one mutex, and turns client addresses into the keys
 * those buckets are held under. Allow refills a bucket from the time since its last request,
 * capped at burst, then spends one token per request.
 */
#include "server/http/rate_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>

namespace zo::scores {

namespace {

constexpr std::size_t kMaxAddresses = 100000;  // past this, full buckets are forgotten

double Refilled(const RateLimit& limit, const RateLimit::Bucket& bucket, std::chrono::steady_clock::time_point now) {
  const double minutes = std::chrono::duration<double>(now - bucket.last).count() / 60.0;
  const double tokens = bucket.tokens + minutes * limit.perMinute;
  return tokens < limit.burst ? tokens : limit.burst;
}

}  // namespace

bool Allow(RateLimit& limit, const std::string& address) {
  if (limit.perMinute <= 0) return true;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(limit.mutex);
  // Forgetting a full bucket changes nothing, since a new address starts full anyway. When no
  // bucket is full, the map keeps growing.
  if (limit.buckets.size() >= kMaxAddresses) {
    std::erase_if(limit.buckets, [&](const auto& entry) { return Refilled(limit, entry.second, now) >= limit.burst; });
  }
  auto [it, added] = limit.buckets.try_emplace(address, RateLimit::Bucket{limit.burst, now});
  RateLimit::Bucket& bucket = it->second;
  if (!added) bucket.tokens = Refilled(limit, bucket, now);
  bucket.last = now;
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

std::string AddressKey(const std::string& address) {
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    char v4[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &v6.s6_addr[12], v4, sizeof v4) ? v4 : address;
  }
  // Keeps the first 8 bytes, so 2001:db8::1 becomes 2001:db8::/64.
  std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), 0);
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, &v6, text, sizeof text) ? std::string(text) + "/64" : address;
}

}  // namespace zo::scores
