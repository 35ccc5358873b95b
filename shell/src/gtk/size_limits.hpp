#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "shell/config.hpp"

namespace shell::gtk {

// Holds the visible window, and so the page in `content`, within `min` and `max`. A client-side
// frame's surface also carries the invisible margins of its shadow: limits set on the surface
// would let the page shrink below the minimum by their width.
void apply_size_limits(GtkWindow* window, GtkWidget* content, std::optional<Size> min,
                       std::optional<Size> max);

}  // namespace shell::gtk
