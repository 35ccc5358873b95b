#include "first_content.hpp"

namespace shell::gtk {

namespace {

// Long enough for a page from the local folder or server to load, short enough that a slow one
// is not taken for a start that failed.
constexpr guint kShowBoundMs = 500;

}  // namespace

FirstContent::FirstContent(WebKitWebView* view, std::function<void()> show)
    : view_(retain(view)), show_(std::move(show)) {
  g_signal_connect(view, "load-changed", G_CALLBACK(&FirstContent::on_load_changed), this);
  bound_ = g_timeout_add(kShowBoundMs, &FirstContent::on_bound, this);
}

FirstContent::~FirstContent() {
  if (bound_ != 0) g_source_remove(bound_);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void FirstContent::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<FirstContent*>(self)->fire();
}

gboolean FirstContent::on_bound(gpointer self) {
  auto& when = *static_cast<FirstContent*>(self);
  when.bound_ = 0;
  when.fire();
  return G_SOURCE_REMOVE;
}

void FirstContent::fire() {
  if (!show_) return;
  if (bound_ != 0) {
    g_source_remove(bound_);
    bound_ = 0;
  }
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  // Taken out first: showing may run the main loop, which must not find it again.
  auto show = std::move(show_);
  show_ = nullptr;
  show();
}

}  // namespace shell::gtk
