#include "shell/answer_batch.hpp"

#include <memory>

#include "shell/bridge_protocol.hpp"

namespace shell::bridge {

namespace {

struct Batch {
  std::vector<Answered> answers;
  std::size_t outstanding = 0;
  std::move_only_function<void(std::string)> send;

  void settle(std::size_t index, Answer answer) {
    answers[index].answer = std::move(answer);
    if (--outstanding == 0) send(encode_answers(answers));
  }
};

}  // namespace

std::vector<Reply> open_batch(const std::vector<std::uint64_t>& ids,
                              std::move_only_function<void(std::string)> send) {
  auto batch = std::make_shared<Batch>();
  batch->outstanding = ids.size();
  batch->send = std::move(send);
  batch->answers.reserve(ids.size());
  for (const auto id : ids) batch->answers.push_back({.id = id, .answer = {}});
  if (ids.empty()) {
    batch->send(encode_answers({}));
    return {};
  }

  std::vector<Reply> replies;
  replies.reserve(ids.size());
  for (std::size_t index = 0; index < ids.size(); ++index) {
    replies.emplace_back(
        [batch, index](Answer answer) { batch->settle(index, std::move(answer)); });
  }
  return replies;
}

}  // namespace shell::bridge
