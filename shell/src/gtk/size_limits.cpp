#include "size_limits.hpp"

#include <memory>

#include "shell/owned.hpp"

namespace shell::gtk {

namespace {

struct Limits {
  std::optional<Size> min;
  std::optional<Size> max;
  // The frame's margins the window's hints hold.
  Size margins;
};

void set_hints(GtkWindow* window, const Limits& limits) {
  GdkGeometry hints{};
  int mask = 0;
  if (limits.min) {
    hints.min_width = limits.min->width + limits.margins.width;
    hints.min_height = limits.min->height + limits.margins.height;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (limits.max) {
    hints.max_width = limits.max->width + limits.margins.width;
    hints.max_height = limits.max->height + limits.margins.height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

// A window's hints are the surface's: they get the frame's margins added, measured each time the
// content is placed, since the margins change with the window's state (a maximised window has
// none). A window manager reads a size against the margins it was last told of, and GTK tells it
// of new ones as it places the window with them; hints that ran ahead of that (a size request of
// the content's would, on restoring a window at its minimum) have the desktop grow the visible
// window by the margins.
void on_content_allocated(GtkWidget* content, GdkRectangle* allocation, gpointer data) {
  auto& limits = *static_cast<Limits*>(data);
  GtkWidget* window = gtk_widget_get_toplevel(content);
  const Size margins{.width = gtk_widget_get_allocated_width(window) - allocation->width,
                     .height = gtk_widget_get_allocated_height(window) - allocation->height};
  if (margins.width == limits.margins.width && margins.height == limits.margins.height) return;
  limits.margins = margins;
  set_hints(GTK_WINDOW(window), limits);
}

}  // namespace

void apply_size_limits(GtkWindow* window, GtkWidget* content, std::optional<Size> min,
                       std::optional<Size> max) {
  if (!min && !max) return;
  auto limits = std::make_unique<Limits>(Limits{.min = min, .max = max});
  set_hints(window, *limits);
  g_signal_connect_data(
      content, "size-allocate", G_CALLBACK(&on_content_allocated), hand_over(std::move(limits)),
      [](gpointer handed, GClosure* /*closure*/) { take_back<Limits>(handed).reset(); },
      static_cast<GConnectFlags>(0));
}

}  // namespace shell::gtk
