// What the application window reports about itself and its screen. GTK measures in logical
// pixels; the page gets physical ones.
#include <gdk/gdkwayland.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "desktop_theme.hpp"
#include "monitor_pixels.hpp"
#include "sway.hpp"
#include "wayland_outputs.hpp"
#include "window.hpp"

namespace shell::gtk {

namespace {

Rect physical(int x, int y, int width, int height, double scale) {
  const auto scaled = [scale](int length) {
    return static_cast<int>(std::lround(length * scale));
  };
  return Rect{.position = {.x = scaled(x), .y = scaled(y)},
              .size = {.width = scaled(width), .height = scaled(height)}};
}

Rect physical(const GdkRectangle& rect, double scale) {
  return physical(rect.x, rect.y, rect.width, rect.height, scale);
}

// Wayland keeps these from its clients: a window knows neither where it is on the screen, nor
// where the pointer is away from its own surface, nor whether it is minimised.
constexpr std::string_view kNoPositionOnWayland =
    "a Wayland window cannot know its position on the screen";
constexpr std::string_view kNoCursorOnWayland =
    "a Wayland window cannot know the pointer's position on the screen";
constexpr std::string_view kNoMinimizedOnWayland =
    "a Wayland window cannot know whether it is minimized";
// Nor does a Wayland compositor say which of its outputs is the primary one (GDK answers none).
constexpr std::string_view kNoPrimaryOnWayland =
    "a Wayland window cannot know which monitor is the primary";

bool on_wayland(GtkWidget* widget) {
  return GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget));
}

// The part of the window's surface a person sees, in the surface's coordinates: a client-side
// frame's surface also holds the invisible margins of its shadow around the title bar and content.
GdkRectangle visible_part(GtkWindow* window) {
  GdkRectangle visible{};
  gtk_widget_get_allocation(gtk_bin_get_child(GTK_BIN(window)), &visible);
  if (GtkWidget* title_bar = gtk_window_get_titlebar(window);
      title_bar != nullptr && gtk_widget_get_visible(title_bar)) {
    GdkRectangle bar{};
    gtk_widget_get_allocation(title_bar, &bar);
    gdk_rectangle_union(&visible, &bar, &visible);
  }
  return visible;
}

std::string_view text_or_empty(const char* text) {
  return text == nullptr ? "" : text;
}

MonitorInLayout in_layout(GdkMonitor* monitor) {
  MonitorInLayout described{.make = text_or_empty(gdk_monitor_get_manufacturer(monitor)),
                            .model = text_or_empty(gdk_monitor_get_model(monitor)),
                            .whole_scale = gdk_monitor_get_scale_factor(monitor)};
  gdk_monitor_get_geometry(monitor, &described.bounds);
  return described;
}

// Device pixels per GTK unit of `widget`'s window: the scale of the monitor it is on.
double window_scale(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* native = gtk_widget_get_window(widget);
  GdkMonitor* monitor =
      native == nullptr ? nullptr : gdk_display_get_monitor_at_window(display, native);
  if (monitor == nullptr) return gtk_widget_get_scale_factor(widget);
  return MonitorPixels::of(in_layout(monitor), wayland_output_modes(display)).scale();
}

}  // namespace

WindowState AppWindow::state() const {
  WindowState state;
  if (window_ == nullptr) return state;
  GtkWidget* widget = GTK_WIDGET(window_);
  const double scale = window_scale(widget);
  const char* title = gtk_window_get_title(window_);
  state.title = title == nullptr ? "" : title;
  state.theme = desktop_theme(widget);
  state.scale_factor = scale;

  // The web view is the content area: a title bar of ours, where there is one, is empty.
  GtkAllocation view{};
  gtk_widget_get_allocation(GTK_WIDGET(web_view_), &view);
  state.web_view = physical(0, 0, view.width, view.height, scale);
  if (GdkWindow* native = gtk_widget_get_window(widget)) {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(native, &x, &y);
    state.inner = physical(x + view.x, y + view.y, view.width, view.height, scale);
    // A frame of the window manager's lies around the surface; a client-side one lies inside it.
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    if (frame.width <= gdk_window_get_width(native)) {
      frame = visible_part(window_);
      frame.x += x;
      frame.y += y;
    }
    state.outer = physical(frame, scale);
    const GdkWindowState flags = gdk_window_get_state(native);
    state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    state.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
  }
  if (on_wayland(widget)) {
    state.position_unknown = kNoPositionOnWayland;
    state.minimized_unknown = kNoMinimizedOnWayland;
  }
  state.visible = gtk_widget_is_visible(widget);
  state.focused = gtk_window_is_active(window_);
  state.enabled = gtk_widget_is_sensitive(widget);
  // A window with a title bar of ours has no frame from the desktop.
  state.decorated =
      gtk_window_get_decorated(window_) && gtk_window_get_titlebar(window_) == nullptr;
  state.resizable = gtk_window_get_resizable(window_);
  state.maximizable = maximizable_;
  state.minimizable = minimizable_;
  state.closable = gtk_window_get_deletable(window_);
  // sway's maximised state is its tiling.
  state.maximized =
      gtk_window_is_maximized(window_) && !compositor_is_sway(gtk_widget_get_display(widget));
  return state;
}

Screen AppWindow::screen() const {
  Screen screen;
  if (window_ == nullptr) return screen;
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  GdkWindow* native = gtk_widget_get_window(widget);
  // On Wayland GDK answers the output the compositor said the surface entered last: while the
  // window straddles two, the one it came onto.
  GdkMonitor* current =
      native == nullptr ? nullptr : gdk_display_get_monitor_at_window(display, native);
  const std::vector<OutputMode> outputs = wayland_output_modes(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    const MonitorInLayout described = in_layout(monitor);
    GdkRectangle work_area{};
    gdk_monitor_get_workarea(monitor, &work_area);
    const MonitorPixels pixels = MonitorPixels::of(described, outputs);
    const char* model = gdk_monitor_get_model(monitor);
    if (monitor == primary) screen.primary = screen.monitors.size();
    if (monitor == current) screen.current = screen.monitors.size();
    screen.monitors.push_back(
        Monitor{.name = model == nullptr ? std::nullopt : std::optional<std::string>(model),
                .bounds = pixels.device(described.bounds),
                .work_area = pixels.device(work_area),
                .scale_factor = pixels.scale()});
  }
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      const int scale = gtk_widget_get_scale_factor(widget);
      screen.cursor = {.x = x * scale, .y = y * scale};
    }
  }
  if (on_wayland(widget)) {
    screen.cursor_unknown = kNoCursorOnWayland;
    screen.primary_unknown = kNoPrimaryOnWayland;
  }
  return screen;
}

std::expected<void, std::string> AppWindow::toggle_devtools() {
  if (web_view_ == nullptr) return std::unexpected(std::string("the window is closed"));
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(web_view_))) {
    return std::unexpected(std::string("the developer tools are only available in debug builds"));
  }
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(web_view_);
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return {};
}

}  // namespace shell::gtk
