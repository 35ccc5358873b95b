#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shell/config.hpp"
#include "shell/objects.hpp"
#include "shell/platform_services.hpp"
#include "shell/router.hpp"

// What each backend provides; the build picks one.
namespace shell::platform {

// Opens the configured window on its page and runs the event loop until the window is closed.
std::expected<void, std::string> run(const AppConfig& config, Router& router);

// The window settings this backend can give when they are turned on (each is off by default).
// `Builder::run` refuses a configuration that turns on one it cannot give, before anything opens,
// rather than open a window that silently lacks it.
struct OptionalSettings {
  bool transparent = false;
  bool content_protected = false;
  bool incognito = false;
  bool browser_extensions = false;
  bool zoom_hotkeys = false;
};
extern const OptionalSettings kOptionalSettings;

std::expected<void, std::string> open_url(std::string_view url);
std::expected<std::filesystem::path, std::string> known_directory(Directory directory);
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes);

// What the facilities are given of this backend.
inline PlatformServices services() {
  return {
      .open_url = &open_url, .known_directory = &known_directory, .decode_image = &decode_image};
}

}  // namespace shell::platform
