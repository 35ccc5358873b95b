/*
 * Records two start-up marks from the web view's first load, then disconnects its own handler.
 */
#include "load_marks.hpp"

#include "shell/startup_marks.hpp"

namespace shell::gtk {

LoadMarks::LoadMarks(WebKitWebView* view)
    : view_(retain(view)),
      handler_(g_signal_connect(view_.get(), "load-changed",
                                G_CALLBACK(&LoadMarks::on_load_changed), this)) {}

LoadMarks::~LoadMarks() {
  if (handler_ != 0) g_signal_handler_disconnect(view_.get(), handler_);
}

void LoadMarks::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto& marks = *static_cast<LoadMarks*>(self);
  if (event == WEBKIT_LOAD_STARTED) mark_startup("load-started");
  // Commit is the last event of interest: the handler is disconnected and zeroed, so the
  // destructor does not disconnect it a second time.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  mark_startup("committed");
  g_signal_handler_disconnect(view, marks.handler_);
  marks.handler_ = 0;
}

}  // namespace shell::gtk
