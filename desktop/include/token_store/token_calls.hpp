#pragma once

#include <expected>
#include <functional>
#include <string>

namespace commands {

// How a token command ended, as its reply carries it: the JSON text of its value, or the error
// text the page receives.
using TokenAnswer = std::expected<std::string, std::string>;

// Where the token store's calls run. `work` calls the store and answers every failure itself (it
// must not throw); `finish` answers the page with what it returned, on the thread that asked, so
// the caller's reply is never touched elsewhere. Calls end in the order they were made.
class TokenCalls {
 public:
  using Work = std::move_only_function<TokenAnswer()>;
  using Finish = std::move_only_function<void(TokenAnswer)>;

  virtual ~TokenCalls() = default;
  virtual void run(Work work, Finish finish) = 0;
};

// Runs each call at once on the asking thread: for stores that never wait on another process.
class InPlaceTokenCalls final : public TokenCalls {
 public:
  void run(Work work, Finish finish) override { finish(work()); }
};

}  // namespace commands
