#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/bridge_protocol.hpp"
#include "shell/invoke.hpp"

namespace shell::bridge {

// The answers of one message are at most this large, whatever the page asks: the calls of a
// message stop being run once their answers reach it, and go back to the page to be sent again.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} * 1024 * 1024;

// The replies to the calls of one message. When every call has answered (or been dropped, which
// rejects it, or been handed back unrun), `send` gets the encoded answers of all of them, once.
class AnswerBatch {
 public:
  AnswerBatch(const std::vector<std::uint64_t>& ids,
              std::move_only_function<void(std::string)> send);

  // The reply of call `index`, to be taken once.
  Reply take(std::size_t index);
  // Whether the answers so far have reached the limit, so that the calls not yet run should be
  // handed back instead.
  bool full() const;
  // Hands call `index`, not taken, back to the page unrun.
  void hand_back(std::size_t index);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Runs the calls of one message through `route` in order, each with its reply, until the answers
// so far reach the limit: the calls after that go back to the page unrun. `send` is as for
// AnswerBatch.
void answer_calls(std::vector<Call> calls, std::move_only_function<void(std::string)> send,
                  const std::function<void(Call call, Reply reply)>& route);

}  // namespace shell::bridge
