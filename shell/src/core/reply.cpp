/*
 * Delivers a call's single answer to a sink, rejecting with a fixed message when a reply is
 * destroyed or overwritten unanswered.
 */
#include "shell/reply.hpp"

#include "shell/text.hpp"

namespace shell {

namespace {
constexpr std::string_view kDroppedReply = "the call was dropped without an answer";
}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (sink_) reject(kDroppedReply);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Reply::~Reply() {
  if (sink_) reject(kDroppedReply);
}

void Reply::resolve_json(std::string json_text) {
  deliver({.ok = true, .json = std::move(json_text)});
}

void Reply::resolve(const Json& value) {
  deliver({.ok = true, .json = text::lossy_dump(value)});
}

void Reply::reject(std::string_view message) {
  deliver({.ok = false, .json = text::lossy_dump(Json(std::string(message)))});
}

void Reply::deliver(Answer answer) {
  if (!sink_) return;
  // The sink is cleared before it runs, so a second resolve or reject, even one made from inside
  // the sink, does nothing.
  auto sink = std::exchange(sink_, nullptr);
  sink(std::move(answer));
}

}  // namespace shell
