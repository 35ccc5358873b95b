#pragma once

#include <expected>
#include <string>

#include "shell/config.hpp"
#include "shell/router.hpp"
#include "shell/win32/window.hpp"

namespace shell::win32 {

// Puts the web view that renders the page into the window and connects it to the router.
std::expected<void, std::string> attach_web_view(AppWindow& window, const AppConfig& config,
                                                 Router& router);

}  // namespace shell::win32
