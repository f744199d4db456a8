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

}  // namespace zo::scores
