#pragma once

// The window the Win32 window tests open: the application's main window as its configuration
// has it, without the system's frame unless `decorations`.
#include "shell/window.hpp"

namespace shell {

inline WindowConfig main_window_config(bool decorations = false) {
  return WindowConfig{.label = "main",
                      .title = "Orvane VPN",
                      .page = "index.html",
                      .size = {.width = 940, .height = 680},
                      .min_size = Size{.width = 800, .height = 600},
                      .centered = true,
                      .decorations = decorations};
}

}  // namespace shell
