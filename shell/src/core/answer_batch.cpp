#include "shell/answer_batch.hpp"

#include "utf8.hpp"

namespace shell::bridge {

namespace {

constexpr std::string_view kNotText = "the answer is not valid UTF-8 text";
static_assert(kMaxAnswerBytes == std::size_t{64} * 1024 * 1024, "the error text names the limit");

Answer refusal(std::string_view why) {
  return {.ok = false, .json = Json(std::string(why)).dump()};
}

}  // namespace

struct AnswerBatch::State {
  std::vector<Answered> answers;
  std::size_t outstanding = 0;
  std::size_t answered_bytes = 0;
  std::move_only_function<void(std::string)> send;

  void settle(std::size_t index, Answer answer) {
    // The page's web view takes the answers as text: one that is not would spoil all of them.
    if (answer.json.size() > kMaxAnswerBytes) {
      answer = refusal(kAnswerTooLarge);
    } else if (!is_utf8(answer.json)) {
      answer = refusal(kNotText);
    }
    answered_bytes += answer.json.size();
    answers[index].answer = std::move(answer);
    finish_one();
  }

  void finish_one() {
    if (--outstanding == 0) send(encode_answers(std::move(answers)));
  }
};

AnswerBatch::AnswerBatch(const std::vector<std::uint64_t>& ids,
                         std::move_only_function<void(std::string)> send)
    : state_(std::make_shared<State>()) {
  state_->outstanding = ids.size();
  state_->send = std::move(send);
  state_->answers.reserve(ids.size());
  for (const auto id : ids) state_->answers.push_back({.id = id, .answer = {}});
  if (ids.empty()) state_->send(encode_answers({}));
}

Reply AnswerBatch::take(std::size_t index) {
  return Reply([state = state_, index](Answer answer) { state->settle(index, std::move(answer)); });
}

bool AnswerBatch::full() const {
  return state_->answered_bytes >= kMaxAnswerBytes;
}

void AnswerBatch::hand_back(std::size_t index) {
  state_->answers[index].handed_back = true;
  state_->finish_one();
}

void answer_calls(std::vector<Call> calls, std::move_only_function<void(std::string)> send,
                  const std::function<void(Call call, Reply reply)>& route) {
  std::vector<std::uint64_t> ids;
  ids.reserve(calls.size());
  for (const auto& call : calls) ids.push_back(call.id);
  AnswerBatch batch(ids, std::move(send));
  for (std::size_t index = 0; index < calls.size(); ++index) {
    if (batch.full()) {
      batch.hand_back(index);
    } else {
      route(std::move(calls[index]), batch.take(index));
    }
  }
}

}  // namespace shell::bridge
