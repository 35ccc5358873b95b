#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "bridge.hpp"
#include "shell/window_gestures.hpp"
#include "window.hpp"

namespace shell::gtk {

// Lets the person in front of the window move, maximise, minimise and close it through the
// elements the page marks. The gesture script runs in the shell's isolated world and posts to a
// handler only that world can reach; a move starts from the real press GDK delivered to the web
// view, so nothing the page's own script does can start one.
class WindowHandling {
 public:
  WindowHandling(AppWindow& window, Bridge& bridge);
  WindowHandling(const WindowHandling&) = delete;
  WindowHandling& operator=(const WindowHandling&) = delete;
  ~WindowHandling();

 private:
  // The primary-button press being held on the web view.
  struct Press {
    guint button;
    double x, y;            // in the web view
    double x_root, y_root;  // on the screen
    guint32 time;
  };

  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self);
  static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self);

  void act(WindowGesture gesture);
  void move_once_dragged();

  AppWindow& window_;
  WebKitUserContentManager* content_;
  std::string world_;
  std::string handler_;
  GtkWidget* view_;
  std::optional<Press> press_;
  bool move_asked_ = false;
  double pointer_x_ = 0;
  double pointer_y_ = 0;
};

}  // namespace shell::gtk
