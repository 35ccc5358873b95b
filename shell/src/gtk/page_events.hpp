#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "committed_page.hpp"
#include "shell/config.hpp"
#include "shell/events.hpp"
#include "shell/router.hpp"
#include "window.hpp"

namespace shell::gtk {

// Carries events to the page of `window` while it shows the application's own page, and forgets
// the page's listeners and resources when another document replaces it.
class PageEvents {
 public:
  PageEvents(Router& router, AppWindow& window, const CommittedPage& page, const AppConfig& config);
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;
  ~PageEvents();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void deliver(const std::string& message);

  Router& router_;
  Events& events_;
  AppWindow& window_;
  const CommittedPage& page_;
  std::string app_origin_;
  std::string dispatch_;  // the script that hands a message to the page's bridge
  std::string world_;
};

}  // namespace shell::gtk
