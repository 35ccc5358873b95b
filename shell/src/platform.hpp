#pragma once

#include <expected>
#include <filesystem>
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

// The desktop's well-known folders of the user running the program.
enum class Directory {
  home,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  audio,
  desktop,
  templates,
  runtime,
  temp,
  resource,  // the folder of the running executable, where its resources sit
};
std::expected<std::filesystem::path, std::string> known_directory(Directory directory);

}  // namespace shell::platform
