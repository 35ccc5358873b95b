#pragma once

#include <windows.h>

#include <optional>

#include "shell/config.hpp"

namespace shell::win32 {

// The page's own background for the app theme the user chose, which the window and the web view
// paint until the page does; none when the window sets none.
std::optional<COLORREF> page_background(const WindowConfig& config);

// Every web view this process creates from now on starts in `color`: the runtime reads it from
// the process's environment as it starts, before any frame, where the controller's own setting
// comes after the first ones.
void start_web_views_in(COLORREF color);

}  // namespace shell::win32
