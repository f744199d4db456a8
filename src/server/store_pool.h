#pragma once
// Connections to the store, opened when first needed and kept for the next
// request; one that lost its database is dropped, and the next use opens a
// new one. Each connection serves one thread at a time.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store.h"

namespace zo::scores {

class StorePool {
 public:
  explicit StorePool(std::string url) : url_(std::move(url)) {}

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
      throw;
    } catch (...) {
      Give(std::move(store));
      throw;
    }
  }

 private:
  std::unique_ptr<Store> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto store = std::move(idle_.back());
        idle_.pop_back();
        return store;
      }
    }
    return OpenStore(url_);
  }
  void Give(std::unique_ptr<Store> store) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(store));
  }

  std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Store>> idle_;
};

}  // namespace zo::scores
