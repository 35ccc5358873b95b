#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "gobject.hpp"

namespace shell::gtk {

// Calls `show` once the page in `view` has something to show (its load has finished, as a failed
// one's does too), or after a short bound when it is slow to come, whichever is first.
class FirstContent {
 public:
  FirstContent(WebKitWebView* view, std::function<void()> show);
  FirstContent(const FirstContent&) = delete;
  FirstContent& operator=(const FirstContent&) = delete;
  ~FirstContent();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_bound(gpointer self);
  void fire();

  GObjectPtr<WebKitWebView> view_;
  std::function<void()> show_;
  guint bound_ = 0;
};

}  // namespace shell::gtk
