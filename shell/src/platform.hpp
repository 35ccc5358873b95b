#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "router.hpp"
#include "shell/config.hpp"

// What each backend provides; the build picks one.
namespace shell::platform {

// Opens the configured window on its page and runs the event loop until the window is closed.
std::expected<void, std::string> run(const AppConfig& config, Router& router);

// Opens an address that the opener admitted with the desktop's default handler for it, through the
// desktop's API (never a command line). Returns once the handler has been asked.
std::expected<void, std::string> open_url(std::string_view url);

}  // namespace shell::platform
