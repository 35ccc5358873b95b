// What the application window reports about itself and its screen. GTK measures in logical
// pixels; the page gets physical ones.
#include <string_view>

#include "gobject.hpp"
#include "window.hpp"

namespace shell::gtk {

namespace {

Rect physical(int x, int y, int width, int height, int scale) {
  return Rect{.position = {.x = x * scale, .y = y * scale},
              .size = {.width = width * scale, .height = height * scale}};
}

Rect physical(const GdkRectangle& rect, int scale) {
  return physical(rect.x, rect.y, rect.width, rect.height, scale);
}

// GTK has no theme of its own: dark is the desktop asking for it, or a theme of the dark variety.
Theme theme_of(GtkWidget* widget) {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &name, nullptr);
  const GCharPtr owned(name);
  const std::string_view theme = name == nullptr ? "" : name;
  return prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark") ? Theme::dark
                                                                             : Theme::light;
}

}  // namespace

WindowState AppWindow::state() const {
  WindowState state;
  if (window_ == nullptr) return state;
  GtkWidget* widget = GTK_WIDGET(window_);
  const int scale = gtk_widget_get_scale_factor(widget);
  const char* title = gtk_window_get_title(window_);
  state.title = title == nullptr ? "" : title;
  state.theme = theme_of(widget);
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
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    state.outer = physical(frame, scale);
    const GdkWindowState flags = gdk_window_get_state(native);
    state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    state.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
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
  state.maximized = gtk_window_is_maximized(window_);
  return state;
}

Screen AppWindow::screen() const {
  Screen screen;
  if (window_ == nullptr) return screen;
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  GdkWindow* native = gtk_widget_get_window(widget);
  GdkMonitor* current =
      native == nullptr ? nullptr : gdk_display_get_monitor_at_window(display, native);
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle bounds{};
    GdkRectangle work_area{};
    gdk_monitor_get_geometry(monitor, &bounds);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    if (monitor == primary) screen.primary = screen.monitors.size();
    if (monitor == current) screen.current = screen.monitors.size();
    screen.monitors.push_back(
        Monitor{.name = model == nullptr ? std::nullopt : std::optional<std::string>(model),
                .bounds = physical(bounds, scale),
                .work_area = physical(work_area, scale),
                .scale_factor = static_cast<double>(scale)});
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
