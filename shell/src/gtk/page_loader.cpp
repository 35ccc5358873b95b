#include "page_loader.hpp"

#include "shell/origin.hpp"

namespace shell::gtk {

namespace {

// Shown at the app's own address, where the bridge is present: no script of its own.
constexpr std::string_view kDevServerDown = R"html(<!doctype html>
<html><head><meta charset="utf-8">
<title>Development server not running</title>
<style>
  body { font: 15px/1.5 system-ui, sans-serif; margin: 0; display: grid; place-items: center;
         height: 100vh; background: #10131a; color: #e8eaf0; }
  main { max-width: 34em; padding: 2em; }
  code { background: #232838; padding: .15em .4em; border-radius: 4px; }
</style></head>
<body><main>
  <h1>The development page server is not running</h1>
  <p>This debug build loads its page from <code>@SERVER@</code>. Start the server with
  <code>npm run dev</code> in <code>ui/</code>, or run <code>make dev</code> from the
  repository.</p>
  <p>This window retries every two seconds.</p>
</main></body></html>
)html";

constexpr guint kRetrySeconds = 2;

std::string dev_server_down_page(std::string_view server) {
  std::string page(kDevServerDown);
  constexpr std::string_view kMarker = "@SERVER@";
  page.replace(page.find(kMarker), kMarker.size(), server);
  return page;
}

}  // namespace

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
  if (retry_ != 0) g_source_remove(retry_);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

gboolean PageLoader::on_load_failed(WebKitWebView* view, WebKitLoadEvent /*event*/,
                                    gchar* failing_uri, GError* error, gpointer self) {
  auto& loader = *static_cast<PageLoader*>(self);
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      origin_of(failing_uri) != loader.origin_) {
    return FALSE;
  }
  const std::string page = dev_server_down_page(loader.dev_server_);
  webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, nullptr);
  // Reloading the failed page itself would reload this one; load the address anew instead.
  if (loader.retry_ == 0) {
    loader.retry_ = g_timeout_add_seconds(kRetrySeconds, &PageLoader::on_retry, self);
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
