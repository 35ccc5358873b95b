#pragma once

#include <gtk/gtk.h>

namespace shell::gtk {

// Lays a few pixels of invisible native edge over the borders of `content`: pressing the primary
// button on one starts the desktop's own resize of `window` from that edge or corner, within the
// window's size limits. The edges step aside while the window is maximised or fullscreen.
// Returns the widget to put into the window in place of `content`.
GtkWidget* with_resize_edges(GtkWindow* window, GtkWidget* content);

}  // namespace shell::gtk
