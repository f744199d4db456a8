#pragma once
// Connections to the store, opened when first needed and kept for the next
// request; one that lost its database is dropped, and the next use opens a
// new one. Each connection serves one thread at a time, and at most `limit`
// are open at once: a caller finding them all in use waits up to `wait`,
// then gets StoreUnavailable (a 503 to a client, a later try to a worker).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace zo::scores {

void CountDatabaseError();  // metrics.h

class StorePool {
 public:
  explicit StorePool(std::string url, int limit = 16,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(5000))
      : url_(std::move(url)), limit_(limit < 1 ? 1 : limit), wait_(wait) {}

  // Runs `use` with a connection. A StoreUnavailable from it (or from
  // opening) drops the connection and goes on to the caller.
  template <typename Use>
  auto With(Use use) -> decltype(use(std::declval<Store&>())) {
    std::unique_ptr<Store> store = Take();
    try {
      if constexpr (std::is_void_v<decltype(use(*store))>) {
        use(*store);
        Give(std::move(store));
      } else {
        auto result = use(*store);
        Give(std::move(store));
        return result;
      }
    } catch (const StoreUnavailable&) {
      CountDatabaseError();
      Drop();
      throw;
    } catch (const StoreFull&) {
      CountDatabaseError();
      Give(std::move(store));
      throw;
    } catch (...) {
      Give(std::move(store));
      throw;
    }
  }

  int Limit() const { return limit_; }
  // The most connections that were open at once so far.
  int Peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  std::unique_ptr<Store> Take() {
    {
      std::unique_lock lock(mutex_);
      const bool turn = free_.wait_for(lock, wait_, [&] { return !idle_.empty() || open_ < limit_; });
      if (!turn) {
        CountDatabaseError();
        throw StoreUnavailable("all " + std::to_string(limit_) + " database connections stayed busy");
      }
      if (!idle_.empty()) {
        auto store = std::move(idle_.back());
        idle_.pop_back();
        return store;
      }
      ++open_;
      if (open_ > peak_) peak_ = open_;
    }
    try {
      return OpenStore(url_);
    } catch (...) {
      CountDatabaseError();
      Drop();
      throw;
    }
  }
  void Give(std::unique_ptr<Store> store) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(store));
    }
    free_.notify_one();
  }
  void Drop() {
    {
      std::lock_guard lock(mutex_);
      --open_;
    }
    free_.notify_one();
  }

  std::string url_;
  int limit_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<std::unique_ptr<Store>> idle_;
  int open_ = 0;  // idle or in use
  int peak_ = 0;
};

}  // namespace zo::scores
