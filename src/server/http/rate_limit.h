#pragma once
// Requests allowed per client address: a bucket of `burst` tokens that
// refills at `perMinute`; a request takes one or is refused.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zo::scores {

struct RateLimit {
  double perMinute = 0;  // 0: no limit
  double burst = 1;

  struct Bucket {
    double tokens = 0;
    std::chrono::steady_clock::time_point last;
  };
  std::mutex mutex;
  std::unordered_map<std::string, Bucket> buckets;
};

bool Allow(RateLimit& limit, const std::string& address);

// What one sender's allowance is counted under: an IPv4 address as it is,
// an IPv6 address's first 64 bits (one subscriber usually holds a whole
// /64), an IPv4-mapped IPv6 address as its IPv4 address.
std::string AddressKey(const std::string& address);

}  // namespace zo::scores
