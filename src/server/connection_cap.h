#pragma once
// cpp-httplib's queue of accepted connections, with a cap: a fixed set of
// threads serves them, at most `maxWaiting` more wait, and the rest are
// answered 503 at once by a thread of their own.
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zo::scores {

// True on the thread answering connections over the cap.
bool OverConnectionCap();

class CappedQueue : public httplib::TaskQueue {
 public:
  CappedQueue(std::size_t threads, std::size_t maxWaiting);
  ~CappedQueue() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void Serve(bool refuser);

  std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> waiting_;
  std::deque<std::function<void()>> refused_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zo::scores
