#include "page_files.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "text.hpp"

namespace shell {

namespace {

constexpr std::string_view kNotFound = "Not Found";
constexpr std::string_view kIndex = "index.html";

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const auto high = text::hex_digit(text[i + 1]);
    const auto low = text::hex_digit(text[i + 2]);
    if (!high || !low) return std::nullopt;
    out += static_cast<char>(*high * 16 + *low);
    i += 2;
  }
  return out;
}

// The relative file path a URL path names, or nothing when it could reach outside the folder.
std::optional<std::filesystem::path> relative_path(std::string_view url_path) {
  auto decoded = percent_decode(url_path);
  if (!decoded) return std::nullopt;
  std::string_view rest = *decoded;
  if (rest.starts_with('/')) rest.remove_prefix(1);
  std::string path(rest);
  if (path.empty() || path.ends_with('/')) path += kIndex;
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) {
    return std::nullopt;
  }

  std::filesystem::path relative;
  std::string_view remaining = path;
  while (true) {
    const auto slash = remaining.find('/');
    const std::string_view segment = remaining.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    relative /= std::filesystem::path(segment);
    if (slash == std::string_view::npos) break;
    remaining.remove_prefix(slash + 1);
  }
  return relative;
}

bool is_inside(const std::filesystem::path& folder, const std::filesystem::path& file) {
  const auto [folder_end, file_at] = std::ranges::mismatch(folder, file);
  return folder_end == folder.end() && file_at != file.end();
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return body;
}

}  // namespace

PageResponse serve_page_file(const std::filesystem::path& root, std::string_view url_path) {
  const PageResponse not_found{
      .status = 404, .mime_type = "text/plain", .body = std::string(kNotFound)};
  const auto relative = relative_path(url_path);
  if (!relative) return not_found;

  std::error_code error;
  const auto folder = std::filesystem::canonical(root, error);
  if (error) return not_found;
  // canonical() resolves every symbolic link, so a link that leads out of the folder is caught
  // by the containment test below.
  const auto file = std::filesystem::canonical(folder / *relative, error);
  if (error || !is_inside(folder, file) || !std::filesystem::is_regular_file(file, error)) {
    return not_found;
  }
  auto body = read_file(file);
  if (!body) return not_found;
  return {.status = 200, .mime_type = std::string(mime_type_for(file)), .body = std::move(*body)};
}

std::string_view mime_type_for(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html"},       {".htm", "text/html"},
      {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"},
      {".map", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},
      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".webp", "image/webp"},
      {".ico", "image/x-icon"},     {".woff", "font/woff"},
      {".woff2", "font/woff2"},     {".ttf", "font/ttf"},
      {".otf", "font/otf"},         {".wasm", "application/wasm"},
      {".txt", "text/plain"},       {".xml", "application/xml"},
  }};
  const std::string extension = text::ascii_lower(file.extension().string());
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace shell
