#include "committed_page.hpp"

namespace shell::gtk {

CommittedPage::CommittedPage(WebKitWebView* view) : view_(retain(view)) {
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&CommittedPage::on_load_changed), this);
}

CommittedPage::~CommittedPage() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void CommittedPage::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<CommittedPage*>(self)->url_ = uri == nullptr ? "" : uri;
}

}  // namespace shell::gtk
