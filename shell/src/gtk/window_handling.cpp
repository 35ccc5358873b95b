#include "window_handling.hpp"

#include <string>

#include "shell/page_global.hpp"
#include "shell_js/window_gestures.hpp"

namespace shell::gtk {

namespace {

constexpr guint kPrimaryButton = GDK_BUTTON_PRIMARY;

std::string gesture_script(const std::string& page_global, const std::string& handler) {
  return "(" + page_global::bind(js::kWindowGestures, page_global) +
         ")((gesture) => window.webkit.messageHandlers." + handler + ".postMessage(gesture));";
}

}  // namespace

WindowHandling::WindowHandling(AppWindow& window, Bridge& bridge)
    : window_(window),
      content_(bridge.content()),
      world_(bridge.world()),
      // Beside the calls' handler, in the same world that only the shell's scripts reach.
      handler_(bridge.handler() + "Window"),
      view_(GTK_WIDGET(window.web_view())) {
  // The bridge's handler carries the page global's name.
  bridge.add_isolated_script(gesture_script(bridge.handler(), handler_));
  const std::string signal = "script-message-received::" + handler_;
  g_signal_connect(content_, signal.c_str(), G_CALLBACK(&WindowHandling::on_message), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_, handler_.c_str(),
                                                                       world_.c_str());
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&WindowHandling::on_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(&WindowHandling::on_release), this);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(&WindowHandling::on_motion), this);
}

WindowHandling::~WindowHandling() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, handler_.c_str(),
                                                                         world_.c_str());
  g_signal_handlers_disconnect_by_data(content_, this);
  if (window_.web_view() != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
}

void WindowHandling::on_message(WebKitUserContentManager* /*manager*/,
                                WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr name(jsc_value_to_string(value));
  if (auto gesture = parse_window_gesture(name.get()))
    static_cast<WindowHandling*>(self)->act(*gesture);
}

gboolean WindowHandling::on_press(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
  auto& handling = *static_cast<WindowHandling*>(self);
  // The second press of a double click comes as a plain press first; its double-press event
  // changes nothing here.
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  handling.move_asked_ = false;
  if (event->button == kPrimaryButton) {
    handling.press_ = Press{.button = event->button,
                            .x = event->x,
                            .y = event->y,
                            .x_root = event->x_root,
                            .y_root = event->y_root,
                            .time = event->time};
    handling.pointer_x_ = event->x;
    handling.pointer_y_ = event->y;
  } else {
    handling.press_.reset();
  }
  return FALSE;
}

gboolean WindowHandling::on_release(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
  auto& handling = *static_cast<WindowHandling*>(self);
  if (event->button == kPrimaryButton) {
    handling.press_.reset();
    handling.move_asked_ = false;
  }
  return FALSE;
}

gboolean WindowHandling::on_motion(GtkWidget* /*widget*/, GdkEventMotion* event, gpointer self) {
  auto& handling = *static_cast<WindowHandling*>(self);
  handling.pointer_x_ = event->x;
  handling.pointer_y_ = event->y;
  handling.move_once_dragged();
  return FALSE;
}

// As a title bar does, the move starts once the pointer has travelled past the drag threshold,
// so that a plain click or double click stays with the page.
void WindowHandling::move_once_dragged() {
  if (!move_asked_ || !press_ || window_.native() == nullptr) return;
  if (!gtk_drag_check_threshold(view_, static_cast<int>(press_->x), static_cast<int>(press_->y),
                                static_cast<int>(pointer_x_), static_cast<int>(pointer_y_))) {
    return;
  }
  const Press press = *press_;
  press_.reset();
  move_asked_ = false;
  gtk_window_begin_move_drag(window_.native(), static_cast<int>(press.button),
                             static_cast<int>(press.x_root), static_cast<int>(press.y_root),
                             press.time);
}

void WindowHandling::act(WindowGesture gesture) {
  if (window_.native() == nullptr) return;
  switch (gesture) {
    case WindowGesture::move:
      // Only while the press the script saw is still held: a late message after the release,
      // or one with no real press behind it, starts nothing.
      move_asked_ = press_.has_value();
      move_once_dragged();
      break;
    case WindowGesture::toggle_maximize:
      window_.toggle_maximize();
      break;
    case WindowGesture::minimize:
      window_.minimize();
      break;
    case WindowGesture::close:
      window_.close();
      break;
  }
}

}  // namespace shell::gtk
