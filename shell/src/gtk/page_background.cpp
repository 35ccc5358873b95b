/*
 * Picks the light or dark colour of a Background by the window's desktop theme and lays it down
 * twice: as the web view's own background colour and as a CSS rule for the window behind the view.
 */
#include "page_background.hpp"

#include <string>

#include "desktop_theme.hpp"
#include "gobject.hpp"

namespace shell::gtk {

void paint_page_background(GtkWindow* window, WebKitWebView* view, const Background& background) {
  const Color& color =
      desktop_theme(GTK_WIDGET(window)) == Theme::dark ? background.dark : background.light;
  // GdkRGBA takes fractions of one, so each 0–255 component is divided by 255: 255 gives 1.0 and
  // 51 gives 0.2. Alpha stays fully opaque.
  const GdkRGBA rgba{.red = color.red / 255.0,
                     .green = color.green / 255.0,
                     .blue = color.blue / 255.0,
                     .alpha = 1.0};
  webkit_web_view_set_background_color(view, &rgba);
  // Behind the web view, until it has drawn its first frame.
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  const std::string rule = "window { background-color: rgb(" + std::to_string(color.red) + ", " +
                           std::to_string(color.green) + ", " + std::to_string(color.blue) + "); }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace shell::gtk
