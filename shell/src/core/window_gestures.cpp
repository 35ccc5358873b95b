#include "shell/window_gestures.hpp"

#include <array>
#include <utility>

namespace shell {

std::optional<WindowGesture> parse_window_gesture(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WindowGesture>, 4> kNames{{
      {"move", WindowGesture::move},
      {"toggle-maximize", WindowGesture::toggle_maximize},
      {"minimize", WindowGesture::minimize},
      {"close", WindowGesture::close},
  }};
  for (const auto& [known, gesture] : kNames) {
    if (name == known) return gesture;
  }
  return std::nullopt;
}

}  // namespace shell
