#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "token_store/token_calls.hpp"

namespace commands::token_store {

// Runs the store's calls one after another on a thread of its own, so that a store waiting on a
// stalled daemon never holds the window's thread, and hands each finish to `hand_back`, which
// runs it on the window's thread. Calls still queued when this goes are dropped unrun, on the
// thread that drops it.
class QueuedTokenCalls final : public TokenCalls {
 public:
  using HandBack = void (*)(std::move_only_function<void()> finish);

  explicit QueuedTokenCalls(HandBack hand_back);
  void run(Work work, Finish finish) override;

 private:
  struct Call {
    Work work;
    Finish finish;
  };

  void serve(const std::stop_token& stop);

  HandBack hand_back_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Call> queue_;
  std::jthread worker_;  // declared last: stopped and joined before the queue it reads goes
};

}  // namespace commands::token_store
