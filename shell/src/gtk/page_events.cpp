/*
 * Connects the router's events to one window's page. The constructor registers a delivery callback
 * under the window's label and listens for committed loads, and each commit makes the router
 * forget what the previous document registered. Delivery happens only while the committed page is
 * of the app's origin, and each message reaches the isolated script world as a function argument.
 */
#include "page_events.hpp"

#include "shell/origin.hpp"
#include "shell/page_global.hpp"

namespace shell::gtk {

namespace {

// Runs in the shell's isolated world, out of reach of the page's scripts; the page's bridge
// takes the event from there.
constexpr std::string_view kDispatch =
    "window.dispatchEvent(new CustomEvent(\"SHELL_GLOBAL:event\", { detail: message }));";

}  // namespace

PageEvents::PageEvents(Router& router, AppWindow& window, const CommittedPage& page,
                       const AppConfig& config)
    : router_(router),
      events_(router.events()),
      window_(window),
      page_(page),
      app_origin_(app_origin(config.page_source)),
      dispatch_(page_global::bind(kDispatch, config.page_global)),
      world_(page_global::script_world(config.page_global)) {
  // The callback captures this, so the destructor detaches the same label before the object goes
  // away.
  events_.attach(std::string(window_.label()),
                 [this](const std::string& message) { deliver(message); });
  g_signal_connect(window_.web_view(), "load-changed", G_CALLBACK(&PageEvents::on_load_changed),
                   this);
}

PageEvents::~PageEvents() {
  events_.detach(window_.label());
  if (window_.web_view() != nullptr) g_signal_handlers_disconnect_by_data(window_.web_view(), this);
}

void PageEvents::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  auto& events = *static_cast<PageEvents*>(self);
  // Only a commit means a new document, so started, redirected and finished loads leave the router
  // alone.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  events.router_.forget_page(events.window_.label());
}

void PageEvents::deliver(const std::string& message) {
  WebKitWebView* view = window_.web_view();
  if (view == nullptr) return;
  // page_ is read at delivery time, so a message that arrives after a commit of another origin is
  // dropped, not queued.
  if (origin_of(page_.url()) != app_origin_) return;

  // The message goes as an argument, never as script text.
  GVariantBuilder arguments;
  // A vardict with one entry named message, which the dispatch script reads as its variable
  // message.
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(message.c_str()));
  // The floating variant from the builder is consumed by the call. With no cancellable and no
  // completion callback, the result is never read.
  webkit_web_view_call_async_javascript_function(
      view, dispatch_.c_str(), static_cast<gssize>(dispatch_.size()),
      g_variant_builder_end(&arguments), world_.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
