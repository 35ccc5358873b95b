#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "gobject.hpp"
#include "shell/window.hpp"

namespace shell::gtk {

// Takes drags of files onto the web view from the page: the view accepts them, and a drop hands
// the dropped files' paths and the drop position (physical pixels in the view) to `dropped`.
// Other drags, such as text, reach the page as usual.
class FileDrop {
 public:
  using Dropped = std::function<void(std::vector<std::string> paths, Point position)>;

  FileDrop(WebKitWebView* view, Dropped dropped);
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;
  ~FileDrop();

 private:
  static gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                            gpointer self);
  static void on_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
  static gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                          gpointer self);
  static void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                      GtkSelectionData* data, guint info, guint time, gpointer self);

  GObjectPtr<WebKitWebView> view_;
  Dropped dropped_;
};

}  // namespace shell::gtk
