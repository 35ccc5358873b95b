/*
 * Derives the scheme, host and port origin of a URL, and the origin the application's pages are
 * served from: a dev server's origin or the fixed page scheme and host. An empty string from
 * origin_of means the URL has no usable origin.
 */
#include "shell/origin.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "shell/text.hpp"

namespace shell {

namespace {

std::optional<std::string_view> default_port(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  return std::nullopt;
}

bool valid_scheme(std::string_view scheme) {
  // Follows the URL scheme grammar: a letter, then letters, digits, plus, minus or dot.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::ranges::all_of(
      scheme, [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

std::string origin_of(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return {};
  const std::string scheme = text::ascii_lower(url.substr(0, colon));
  if (!valid_scheme(scheme)) return {};

  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Credentials are not part of the origin.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }

  std::string_view host = authority;
  std::string_view port;
  const auto bracket = authority.rfind(']');
  const auto port_colon = authority.rfind(':');
  // The last colon separates a port only when it comes after any closing bracket, so "[::1]" keeps
  // its colons while "[::1]:8080" yields port 8080.
  if (port_colon != std::string_view::npos &&
      (bracket == std::string_view::npos || port_colon > bracket)) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
    if (!std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); })) return {};
  }
  if (host.empty()) return {};

  std::string origin = scheme + "://" + text::ascii_lower(host);
  if (!port.empty() && port != default_port(scheme)) {
    origin += ':';
    origin += port;
  }
  return origin;
}

std::string app_origin(const PageSource& source) {
  if (const auto* server = std::get_if<DevServer>(&source)) return origin_of(server->url);
  return std::string(kPageScheme) + "://" + std::string(kPageHost);
}

std::string page_url(const PageSource& source, std::string_view page) {
  return app_origin(source) + "/" + std::string(page);
}

}  // namespace shell
