#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "shell/reply.hpp"

namespace shell {

class StateRegistry;

using Bytes = std::vector<std::uint8_t>;

// What the page sent with a call: normally a JSON value, or raw bytes when the page passed an
// ArrayBuffer, typed array or DataView.
using Payload = std::variant<Json, Bytes>;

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
