#include "size_limits.hpp"

#include <memory>

#include "shell/owned.hpp"

namespace shell::gtk {

namespace {

struct MaxSize {
  Size content;
  Size margins{.width = -1, .height = -1};
};

// GTK has no largest size for a widget, and a window's hints are the surface's: the maximum gets
// the frame's margins added, measured each time the content is placed, since they change with
// the window's state (a maximised window has none).
void on_content_allocated(GtkWidget* content, GdkRectangle* allocation, gpointer data) {
  auto& max = *static_cast<MaxSize*>(data);
  GtkWidget* window = gtk_widget_get_toplevel(content);
  const Size margins{.width = gtk_widget_get_allocated_width(window) - allocation->width,
                     .height = gtk_widget_get_allocated_height(window) - allocation->height};
  if (margins.width == max.margins.width && margins.height == max.margins.height) return;
  max.margins = margins;
  GdkGeometry hints{};
  hints.max_width = max.content.width + margins.width;
  hints.max_height = max.content.height + margins.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MAX_SIZE);
}

}  // namespace

void apply_size_limits(GtkWindow* window, GtkWidget* content, std::optional<Size> min,
                       std::optional<Size> max) {
  // A size request is the content's own: GTK adds the frame's margins to the window's hints.
  if (min) gtk_widget_set_size_request(content, min->width, min->height);
  if (!max) return;
  GdkGeometry hints{};
  hints.max_width = max->width;
  hints.max_height = max->height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MAX_SIZE);
  g_signal_connect_data(
      content, "size-allocate", G_CALLBACK(&on_content_allocated),
      hand_over(std::make_unique<MaxSize>(MaxSize{.content = *max})),
      [](gpointer handed, GClosure* /*closure*/) { take_back<MaxSize>(handed).reset(); },
      static_cast<GConnectFlags>(0));
}

}  // namespace shell::gtk
