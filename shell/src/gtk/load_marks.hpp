#pragma once

#include <webkit2/webkit2.h>

#include "gobject.hpp"

namespace shell::gtk {

// Marks the first page load's start (the web process is up and asked for the page) and its
// commit as start-up phases, then lets go of the web view's load events.
class LoadMarks {
 public:
  explicit LoadMarks(WebKitWebView* view);
  LoadMarks(const LoadMarks&) = delete;
  LoadMarks& operator=(const LoadMarks&) = delete;
  ~LoadMarks();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  GObjectPtr<WebKitWebView> view_;
  gulong handler_ = 0;
};

}  // namespace shell::gtk
