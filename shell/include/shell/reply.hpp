#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace shell {

using Json = nlohmann::json;

// How a call ended, as the bridge carries it back to the page: `json` is always one serialized
// JSON value. Errors are JSON strings.
struct Answer {
  bool ok = false;
  std::string json;
};

// Answers one call. Usable once: the first answer is delivered, later ones are ignored. A reply
// dropped without an answer rejects the call, so that no promise in the page is left pending.
class Reply {
 public:
  using Sink = std::move_only_function<void(Answer)>;

  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // `json_text` must be one serialized JSON value.
  void resolve_json(std::string json_text);
  void resolve(const Json& value);
  // Rejects with `message` as a JSON string.
  void reject(std::string_view message);

  bool used() const { return !sink_; }

 private:
  void deliver(Answer answer);

  Sink sink_;
};

}  // namespace shell
