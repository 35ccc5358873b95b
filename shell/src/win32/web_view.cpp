#include "web_view.hpp"

namespace shell::win32 {

namespace {
constexpr std::string_view kNoWebView = "no web view is available in this build";
}

// The page is rendered by the WebView2 runtime, whose SDK this build does not have. Until its host
// is written, start-up stops here, before the window is shown.
std::expected<void, std::string> attach_web_view(AppWindow& /*window*/, const AppConfig& /*config*/,
                                                 Router& /*router*/) {
  return std::unexpected(std::string(kNoWebView));
}

}  // namespace shell::win32
