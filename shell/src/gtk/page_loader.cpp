/*
 * Starts loading the first window's page as soon as it is built. Failed loads are watched only
 * when the page comes from a dev server. A failure of the app's origin that is not a cancellation
 * swaps in a page about the server and arms one retry timer. That timer clears its id and loads
 * the address again, so a later failure can arm it anew.
 */
#include "page_loader.hpp"

#include "shell/dev_server_page.hpp"
#include "shell/origin.hpp"

namespace shell::gtk {

PageLoader::PageLoader(WebKitWebView* view, const AppConfig& config)
    : view_(retain(view)),
      origin_(app_origin(config.page_source)),
      url_(page_url(config.page_source, config.windows.front().page)) {
  if (const auto* server = std::get_if<DevServer>(&config.page_source)) {
    dev_server_ = server->url;
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(&PageLoader::on_load_failed), this);
  }
  webkit_web_view_load_uri(view_.get(), url_.c_str());
}

PageLoader::~PageLoader() {
  // Removing the pending timeout keeps on_retry from running on a destroyed loader.
  if (retry_ != 0) g_source_remove(retry_);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

gboolean PageLoader::on_load_failed(WebKitWebView* view, WebKitLoadEvent /*event*/,
                                    gchar* failing_uri, GError* error, gpointer self) {
  auto& loader = *static_cast<PageLoader*>(self);
  // Cancellations and failures of other origins return FALSE and are left to WebKit's own
  // handling.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      origin_of(failing_uri) != loader.origin_) {
    return FALSE;
  }
  const std::string page = dev_server_down_page(loader.dev_server_);
  webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, nullptr);
  // Reloading the failed page itself would reload this one; load the address anew instead.
  if (loader.retry_ == 0) {
    // At most one timer at a time: failures while one is pending reuse it.
    loader.retry_ = g_timeout_add_seconds(kDevServerRetrySeconds, &PageLoader::on_retry, self);
  }
  return TRUE;
}

gboolean PageLoader::on_retry(gpointer self) {
  auto& loader = *static_cast<PageLoader*>(self);
  loader.retry_ = 0;
  webkit_web_view_load_uri(loader.view_.get(), loader.url_.c_str());
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
