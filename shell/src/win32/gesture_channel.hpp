#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/window_gestures.hpp"

namespace shell::win32 {

// The host's own road for a person's window gestures, from its gesture script to the window. The
// web view has no world of its own for the shell's scripts: page script shares the one the
// gesture script runs in and could post the same message. So the script carries a secret that
// only it holds, captured with the view's post function before any page script runs; a gesture
// message without it is not read.
class GestureChannel {
 public:
  // Fails only when the system has no random bytes for the secret.
  static std::expected<GestureChannel, std::string> open();

  // The gesture script for the page global `page_global`, bound to post through the view with
  // the secret.
  std::string script(std::string_view page_global) const;

  // The gesture a message of the page stands for: "g<secret>:<gesture>" and nothing else.
  std::optional<WindowGesture> read(std::string_view message) const;

 private:
  explicit GestureChannel(std::string secret) : secret_(std::move(secret)) {}

  std::string secret_;
};

}  // namespace shell::win32
