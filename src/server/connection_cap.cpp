/*
 * A cpp-httplib task queue that bounds waiting connections. `threads` workers drain one deque, and
 * one extra worker drains a second deque of refusals. When both deques are full, the accepting
 * thread runs the task itself. The thread-local flag, read through OverConnectionCap, tells a task
 * whether it runs as a refusal. On shutdown, workers finish everything still queued before they
 * are joined.
 */
#include "server/connection_cap.h"

namespace zo::scores {

namespace {
thread_local bool tRefusing = false;
}

bool OverConnectionCap() { return tRefusing; }

CappedQueue::CappedQueue(std::size_t threads, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(false); });
  threads_.emplace_back([this] { Serve(true); });
}

CappedQueue::~CappedQueue() { shutdown(); }

void CappedQueue::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    // Over the cap even for refusals: the connection is still served (the
    // library closes its socket only there), by the accepting thread.
    if (waiting_.size() >= maxWaiting_ && refused_.size() >= maxWaiting_) {
      tRefusing = true;
    } else {
      (waiting_.size() < maxWaiting_ ? waiting_ : refused_).push_back(std::move(fn));
      ready_.notify_all();
      return;
    }
  }
  fn();
  tRefusing = false;
}

void CappedQueue::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void CappedQueue::Serve(bool refuser) {
  tRefusing = refuser;
  auto& queue = refuser ? refused_ : waiting_;
  while (true) {
    std::function<void()> fn;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !queue.empty(); });
      // An empty queue here means stopping was set.
      if (queue.empty()) return;
      fn = std::move(queue.front());
      queue.pop_front();
    }
    fn();
  }
}

}  // namespace zo::scores
