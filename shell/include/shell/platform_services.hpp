#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct Image;

// The desktop's well-known folders of the user running the program.
enum class Directory : std::uint8_t {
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

// What facilities may ask of the desktop the shell runs on. The backend the build selects
// provides it, so that the facilities themselves stay free of any platform.
struct PlatformServices {
  // Opens an address that the opener admitted with the desktop's default handler for it, through
  // the desktop's API (never a command line). Returns once the handler has been asked.
  std::expected<void, std::string> (*open_url)(std::string_view url) = nullptr;
  std::expected<std::filesystem::path, std::string> (*known_directory)(Directory directory) =
      nullptr;
  // Decodes a PNG, ICO or JPEG file, whose headers have been checked, with the platform's own
  // decoder, refusing images beyond the kept size before their pixels are decoded.
  std::expected<Image, std::string> (*decode_image)(std::span<const std::uint8_t> bytes) = nullptr;
};

}  // namespace shell
