#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/config.hpp"

namespace shell::gtk {

// Paints the window and the web view in the page's own background, for the desktop's theme, until
// the page paints: without it the first frames are the web view's default white.
void paint_page_background(GtkWindow* window, WebKitWebView* view, const Background& background);

}  // namespace shell::gtk
