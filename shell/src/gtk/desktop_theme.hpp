#pragma once

#include <gtk/gtk.h>

#include "shell/window.hpp"

namespace shell::gtk {

// Light or dark as the desktop has it for `widget`: the desktop asking for dark, or a theme of the
// dark variety. The web view's colour scheme follows the same settings.
Theme desktop_theme(GtkWidget* widget);

}  // namespace shell::gtk
