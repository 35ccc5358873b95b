#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace shell {

class StateRegistry;

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// What the page sent with a call: normally a JSON value, or raw bytes when the page passed an
// ArrayBuffer, typed array or DataView.
using Payload = std::variant<Json, Bytes>;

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

// What the shell's permission check resolved for a call. Handlers pass it on untouched.
struct PermissionEntry {
  std::string window_label;
  std::string origin;
};

// One call from the page, handed to the command handler.
struct Invoke {
  std::string command;
  Payload payload;
  Reply reply;
  PermissionEntry permission;
  std::reference_wrapper<const StateRegistry> states;
};

// Returns whether the handler recognised the command. When it returns true it has answered the
// call; when it returns false it has not touched the reply, and the shell answers
// "Command {command} not found".
using CommandHandler = std::function<bool(Invoke& call)>;

}  // namespace shell
