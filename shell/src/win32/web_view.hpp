#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shell/config.hpp"
#include "shell/router.hpp"
#include "window.hpp"

namespace shell::win32 {

// The web view of the application window, for as long as the value lives.
class WebView {
 public:
  virtual ~WebView() = default;
  // Why the view closed the window when it could not go on (its runtime would not start again,
  // or the person quit after the page kept dying): the program ends with it as start-up does.
  virtual const std::optional<std::string>& stopped() const = 0;
};

// Puts a WebView2 web view that renders the page into the window, connects it to the router and
// starts loading the page. Returns once the view exists, or why it cannot: no runtime, no
// loader, or creating the view failed.
std::expected<std::unique_ptr<WebView>, std::string> attach_web_view(AppWindow& window,
                                                                     const AppConfig& config,
                                                                     Router& router);

}  // namespace shell::win32
