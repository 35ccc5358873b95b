#include "window.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include "page_background.hpp"
#include "resize_edges.hpp"
#include "size_limits.hpp"
#include "sway.hpp"
#include "web_view.hpp"

namespace shell::gtk {

namespace {

// Whether the desktop draws a client-side frame's shadow and lets its margins resize the window.
// On X11 the window manager must say it reads the frame's extents: a compositing manager alone
// (openbox with xcompmgr) leaves such a frame as a solid border. Wayland compositors do, but for
// sway, which gives the margins no input.
bool desktop_draws_client_frames(GdkScreen* screen) {
  if (!gdk_screen_is_composited(screen)) return false;
  if (!GDK_IS_X11_SCREEN(screen)) return !compositor_is_sway(gdk_screen_get_display(screen));
  return gdk_x11_screen_supports_net_wm_hint(
             screen, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS")) != 0;
}

// A window without a frame draws its own (none): a Wayland compositor that would frame the
// window itself (sway, kwin) is told so once the window has its surface.
void on_undecorated_realize(GtkWidget* window, gpointer /*unused*/) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (GDK_IS_WAYLAND_WINDOW(surface)) gdk_wayland_window_announce_csd(surface);
}

// Where the desktop draws client-side frames, a title bar of ours that is never shown keeps the
// frame, so the desktop draws its shadow and resize edges, but no caption and no band above the
// page. Elsewhere the window is simply undecorated, and says so.
bool apply_frame(GtkWindow* window, const WindowConfig& config) {
  if (config.decorations) return false;
  if (config.shadow && desktop_draws_client_frames(gtk_window_get_screen(window))) {
    GtkWidget* hidden_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_no_show_all(hidden_title_bar, TRUE);
    gtk_window_set_titlebar(window, hidden_title_bar);
    return false;
  }
  gtk_window_set_decorated(window, FALSE);
  g_signal_connect_after(window, "realize", G_CALLBACK(&on_undecorated_realize), nullptr);
  return true;
}

void apply_geometry(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_default_size(window, config.size.width, config.size.height);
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
  if (config.background) paint_page_background(window_, web_view_, *config.background);
  GtkWidget* view = GTK_WIDGET(web_view_);
  // Nothing else gives a window without any frame edges to resize it by.
  if (plainly_undecorated && config.resizable) view = with_resize_edges(window_, view);
  gtk_container_add(GTK_CONTAINER(window_), view);
  apply_size_limits(window_, view, config.min_size, config.max_size);
}

AppWindow::~AppWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void AppWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
  auto& window = *static_cast<AppWindow*>(self);
  window.first_show_.reset();
  window.window_ = nullptr;
  window.web_view_ = nullptr;
}

void AppWindow::present(const WindowConfig& config) {
  if (window_ == nullptr || !config.visible) return;
  first_show_.emplace(web_view_, [this, focus = config.focus] { show_now(focus); });
}

void AppWindow::show_now(bool focus) {
  if (window_ == nullptr) return;
  gtk_widget_show_all(GTK_WIDGET(window_));
  if (focus) gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

void AppWindow::raise(const Activation& activation) {
  if (window_ == nullptr) return;
  // A request made before the page showed has the window shown at once.
  if (first_show_) {
    first_show_.reset();
    show_now(false);
  }
  // The desktop brings a window forward, also from minimised, for the launcher's proof that a
  // person asked for it: Wayland has no other way to restore a window.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (GDK_IS_WAYLAND_DISPLAY(display) && !activation.token.empty()) {
    gdk_wayland_display_set_startup_notification_id(display, activation.token.c_str());
  }
  if (GDK_IS_X11_DISPLAY(display) && !activation.startup_id.empty()) {
    gtk_window_set_startup_id(window_, activation.startup_id.c_str());
  }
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
