#pragma once

#include <string>
#include <string_view>

#include "shell/config.hpp"

namespace shell {

// The scheme of the shell's own page files: "app://localhost/index.html".
inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageHost = "localhost";

// "scheme://host[:port]" of an absolute URL, with scheme and host in lower case and a scheme's
// default port left out; empty when the URL has no host (about:blank, data:, file:, junk).
std::string origin_of(std::string_view url);

// The origin of the application's own page.
std::string app_origin(const PageSource& source);

// The address of `page` inside the page source.
std::string page_url(const PageSource& source, std::string_view page);

}  // namespace shell
