#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/config.hpp"
#include "shell/router.hpp"
#include "window.hpp"

namespace shell::win32 {

// The web view of the application window, for as long as the value lives.
class WebView {
 public:
  virtual ~WebView() = default;
};

// Puts a WebView2 web view that renders the page into the window, connects it to the router and
// starts loading the page. Returns once the view exists, or why it cannot: no runtime, no
// loader, or creating the view failed.
std::expected<std::unique_ptr<WebView>, std::string> attach_web_view(AppWindow& window,
                                                                     const AppConfig& config,
                                                                     Router& router);

}  // namespace shell::win32
