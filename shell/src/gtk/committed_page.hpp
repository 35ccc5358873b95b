#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gobject.hpp"

namespace shell::gtk {

// The address of the document the web view last committed to. While a navigation is under way
// the web view's own address is already the destination, but the old document still runs: what
// arrives from the page in that time is the old document's.
class CommittedPage {
 public:
  explicit CommittedPage(WebKitWebView* view);
  CommittedPage(const CommittedPage&) = delete;
  CommittedPage& operator=(const CommittedPage&) = delete;
  ~CommittedPage();

  const std::string& url() const { return url_; }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  GObjectPtr<WebKitWebView> view_;
  std::string url_;
};

}  // namespace shell::gtk
