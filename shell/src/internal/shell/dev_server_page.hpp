#pragma once

#include <string>
#include <string_view>

namespace shell {

// A debug build whose development server is down shows this page instead, and loads the page
// again after this many seconds.
inline constexpr unsigned kDevServerRetrySeconds = 2;

// The page that says how to start the development server at `server`. It has no script.
std::string dev_server_down_page(std::string_view server);

}  // namespace shell
