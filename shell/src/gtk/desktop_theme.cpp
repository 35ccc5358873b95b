/*
 * Decides light or dark for a widget from its GTK settings: the dark preference, or a theme name
 * ending in "-dark" or ":dark".
 */
#include "desktop_theme.hpp"

#include <string_view>

#include "gobject.hpp"

namespace shell::gtk {

Theme desktop_theme(GtkWidget* widget) {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &name, nullptr);
  // Frees the string g_object_get copied out; a null name reads as empty, so only the preference
  // can make it dark.
  const GCharPtr owned(name);
  const std::string_view theme = name == nullptr ? "" : name;
  return prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark") ? Theme::dark
                                                                             : Theme::light;
}

}  // namespace shell::gtk
