#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gobject.hpp"
#include "shell/config.hpp"

namespace shell::gtk {

// Loads the application's page into `view`. When the page should come from a development server
// that is not running, the view shows how to start it instead, and retries.
class PageLoader {
 public:
  PageLoader(WebKitWebView* view, const AppConfig& config);
  PageLoader(const PageLoader&) = delete;
  PageLoader& operator=(const PageLoader&) = delete;
  ~PageLoader();

 private:
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri,
                                 GError* error, gpointer self);
  static gboolean on_retry(gpointer self);

  GObjectPtr<WebKitWebView> view_;
  std::string origin_;
  std::string url_;
  std::string dev_server_;
  guint retry_ = 0;  // the pending retry's source, while the server is down
};

}  // namespace shell::gtk
