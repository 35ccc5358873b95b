#include "token_store/queued_token_calls.hpp"

#include <utility>

namespace commands::token_store {

QueuedTokenCalls::QueuedTokenCalls(HandBack hand_back)
    : hand_back_(hand_back), worker_([this](const std::stop_token& stop) { serve(stop); }) {}

void QueuedTokenCalls::run(Work work, Finish finish) {
  {
    const std::scoped_lock lock(mutex_);
    queue_.push_back({.work = std::move(work), .finish = std::move(finish)});
  }
  wake_.notify_one();
}

void QueuedTokenCalls::serve(const std::stop_token& stop) {
  while (true) {
    Call call;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    hand_back_([finish = std::move(call.finish), answer = call.work()]() mutable {
      finish(std::move(answer));
    });
  }
}

}  // namespace commands::token_store
