#include "gesture_channel.hpp"

#include "page_secret.hpp"
#include "shell/page_global.hpp"
#include "shell_js/window_gestures.hpp"

namespace shell::win32 {

namespace {

// Which messages of the page carry a gesture: the bridge's own start with a digit or "d".
constexpr char kGestureKind = 'g';

}  // namespace

std::expected<GestureChannel, std::string> GestureChannel::open() {
  auto secret = page_secret("the window gestures");
  if (!secret) return std::unexpected(secret.error());
  return GestureChannel(std::move(*secret));
}

std::string GestureChannel::script(std::string_view page_global) const {
  // The post function is bound while the document is new, so a page that replaces it later
  // never sees the secret go by. The secret is an argument of the top-level call, never in the
  // text of a function: a page that gets hold of one of these functions reads no secret from its
  // source, and the wrapper hands nothing but strings of its own to the native side.
  return "((gestures, post, head) => {\n"
         "  \"use strict\";\n"
         "  gestures((gesture) => {\n"
         "    if (typeof gesture === \"string\") post(head + gesture);\n"
         "  });\n"
         "})(" +
         page_global::bind(js::kWindowGestures, page_global) +
         ", window.chrome.webview.postMessage.bind(window.chrome.webview), \"" + kGestureKind +
         secret_ + ":\");\n";
}

std::optional<WindowGesture> GestureChannel::read(std::string_view message) const {
  if (message.size() < secret_.size() + 2 || message.front() != kGestureKind ||
      message.substr(1, secret_.size()) != secret_ || message[secret_.size() + 1] != ':') {
    return std::nullopt;
  }
  return parse_window_gesture(message.substr(secret_.size() + 2));
}

}  // namespace shell::win32
