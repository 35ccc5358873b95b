#include "window.hpp"

#include "resize_edges.hpp"
#include "web_view.hpp"

namespace shell::gtk {

namespace {

// Without a compositor a client-side frame has no shadow to draw and would show as a solid
// border: the window is then simply undecorated, and says so. With one, an empty title bar keeps
// the client-side frame, so the desktop draws its shadow and resize edges, but no caption.
bool apply_frame(GtkWindow* window, const WindowConfig& config) {
  if (config.decorations) return false;
  if (config.shadow && gdk_screen_is_composited(gtk_window_get_screen(window))) {
    GtkWidget* empty_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(empty_title_bar, -1, 0);
    gtk_window_set_titlebar(window, empty_title_bar);
    return false;
  }
  gtk_window_set_decorated(window, FALSE);
  return true;
}

void apply_geometry(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_default_size(window, config.size.width, config.size.height);
  GdkGeometry hints{};
  int mask = 0;
  if (config.min_size) {
    hints.min_width = config.min_size->width;
    hints.min_height = config.min_size->height;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_size) {
    hints.max_width = config.max_size->width;
    hints.max_height = config.max_size->height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  }
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

void apply_behaviour(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
}

}  // namespace

AppWindow::AppWindow(const WindowConfig& config, const Security& security,
                     WebKitWebContext* context, WebKitUserContentManager* content, bool devtools)
    : label_(config.label),
      maximizable_(config.maximizable),
      minimizable_(config.minimizable),
      closable_(config.closable) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_signal_connect(window_, "destroy", G_CALLBACK(&AppWindow::on_destroy), this);
  gtk_window_set_title(window_, config.title.c_str());
  const bool plainly_undecorated = apply_frame(window_, config);
  apply_geometry(window_, config);
  apply_behaviour(window_, config);

  web_view_ = create_web_view(config, security, context, content, devtools);
  GtkWidget* view = GTK_WIDGET(web_view_);
  // Nothing else gives a window without any frame edges to resize it by.
  if (plainly_undecorated && config.resizable) view = with_resize_edges(window_, view);
  gtk_container_add(GTK_CONTAINER(window_), view);
}

AppWindow::~AppWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void AppWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
  auto& window = *static_cast<AppWindow*>(self);
  window.window_ = nullptr;
  window.web_view_ = nullptr;
}

void AppWindow::present(const WindowConfig& config) {
  if (window_ == nullptr || !config.visible) return;
  gtk_widget_show_all(GTK_WIDGET(window_));
  if (config.focus) gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

void AppWindow::raise() {
  if (window_ == nullptr) return;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

void AppWindow::minimize() {
  if (window_ != nullptr && minimizable_) gtk_window_iconify(window_);
}

void AppWindow::close() {
  if (window_ != nullptr && closable_) gtk_window_close(window_);
}

void AppWindow::toggle_maximize() {
  if (window_ == nullptr || !maximizable_) return;
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

}  // namespace shell::gtk
