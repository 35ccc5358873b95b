#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "gobject.hpp"
#include "shell/config.hpp"
#include "shell/crash_loop.hpp"
#include "shell/router.hpp"
#include "window.hpp"

namespace shell::gtk {

// Brings the page back when its web process dies, for any reason: what the page held goes as on
// a new document, and the start page loads again, whose own start fetches its state from the
// native side. A page that keeps dying is told to the person instead, in native widgets of the
// shell's own (a page would need the very process that keeps dying), with a way to try again and
// a way to quit.
class WebProcessRecovery {
 public:
  WebProcessRecovery(AppWindow& window, Router& router, const AppConfig& config);
  WebProcessRecovery(const WebProcessRecovery&) = delete;
  WebProcessRecovery& operator=(const WebProcessRecovery&) = delete;
  ~WebProcessRecovery();

  // The person quit from the message that the interface stopped working.
  bool gave_up() const { return gave_up_; }

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_window_destroyed(GtkWidget* window, gpointer self);
  void reload();
  void show_stopped();
  void try_again();
  void quit();

  AppWindow& window_;
  Router& router_;
  GObjectPtr<WebKitWebView> view_;
  std::string url_;
  CrashLoop crash_loop_;
  // While the message shows: the window's own content, taken out of it, and the message.
  GObjectPtr<GtkWidget> content_;
  GtkWidget* message_ = nullptr;
  bool gave_up_ = false;
};

}  // namespace shell::gtk
