#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "activation.hpp"
#include "first_content.hpp"
#include "shell/config.hpp"
#include "shell/window.hpp"

namespace shell::gtk {

// The application window: a GTK window holding one web view, set up from its configuration.
class AppWindow final : public Window {
 public:
  AppWindow(const WindowConfig& config, const Security& security, WebKitWebContext* context,
            WebKitUserContentManager* content, bool devtools);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  ~AppWindow() override;

  std::string_view label() const override { return label_; }
  void toggle_maximize() override;
  WindowState state() const override;
  Screen screen() const override;
  std::expected<void, std::string> toggle_devtools() override;

  // Shows the window and gives it the focus, as configured, once the page has something to show.
  void present(const WindowConfig& config);
  // Brings the window back and to the front, restoring it when minimised: a person's own request
  // (a second start, the tray, a menu), with what the request brought from its launcher.
  void raise(const Activation& activation = {});
  void minimize();
  // Closes the window as the desktop's own close does.
  void close();

  GtkWindow* native() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  void show_now(bool focus);

  std::string label_;
  // GTK has no notion of these; the configuration's word stands.
  bool maximizable_;
  bool minimizable_;
  bool closable_;
  // GTK owns toplevel windows until they are destroyed, and the window owns its web view; both
  // pointers are cleared when the user closes the window.
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  std::optional<FirstContent> first_show_;
};

}  // namespace shell::gtk
