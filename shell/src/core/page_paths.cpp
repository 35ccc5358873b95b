/*
 * Maps a request path to the file segments of a page and picks a content type from a file name. A
 * path is refused when any segment is empty, "." or "..", or when a bad escape, NUL or backslash
 * appears. An unknown extension falls back to application/octet-stream.
 */
#include "shell/page_paths.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "shell/text.hpp"

namespace shell {

namespace {

constexpr std::string_view kIndex = "index.html";

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A percent sign needs two hex digits after it; a truncated or non-hex escape fails the whole
    // path.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto high = text::hex_digit(text[i + 1]);
    const auto low = text::hex_digit(text[i + 2]);
    if (!high || !low) return std::nullopt;
    out += static_cast<char>(*high * 16 + *low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> page_file_segments(std::string_view url_path) {
  // Decoding comes before splitting, so an encoded slash separates segments and an encoded ".." is
  // still refused.
  auto decoded = percent_decode(url_path);
  if (!decoded) return std::nullopt;
  std::string_view rest = *decoded;
  if (rest.starts_with('/')) rest.remove_prefix(1);
  std::string path(rest);
  // A directory path gets index.html: "/docs/" becomes docs/index.html and "/" becomes index.html.
  if (path.empty() || path.ends_with('/')) path += kIndex;
  // Decoded NUL bytes and backslashes fail the path.
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) {
    return std::nullopt;
  }

  std::vector<std::string> segments;
  std::string_view remaining = path;
  while (true) {
    const auto slash = remaining.find('/');
    const std::string_view segment = remaining.substr(0, slash);
    // A doubled slash leaves an empty segment, so "a//b" is refused just like "..".
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) break;
    remaining.remove_prefix(slash + 1);
  }
  return segments;
}

std::string_view mime_type_for(std::string_view file_name) {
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
  const auto dot = file_name.rfind('.');
  // Only the part from the last dot counts, lower-cased: "app.JS" gives text/javascript, and a
  // name with no dot gets the fallback.
  const std::string extension =
      text::ascii_lower(dot == std::string_view::npos ? std::string_view() : file_name.substr(dot));
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace shell
