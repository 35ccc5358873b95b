#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// What a person's own gesture on an element the page marked asks of the window. The shell's
// gesture script reports these from trusted events only; they never pass through the router, and
// no operation the page may call leads here.
enum class WindowGesture : std::uint8_t { move, toggle_maximize, minimize, close };

// The gesture a name from the gesture script stands for; nothing for any other text.
std::optional<WindowGesture> parse_window_gesture(std::string_view name);

}  // namespace shell
