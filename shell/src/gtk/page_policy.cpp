#include "page_policy.hpp"

#include "shell/origin.hpp"

namespace shell::gtk {

PagePolicy::PagePolicy(WebKitWebView* view, WebKitWebContext* context, std::string app_origin,
                       std::string app_page)
    : view_(retain(view)),
      context_(retain(context)),
      app_origin_(std::move(app_origin)),
      app_page_(std::move(app_page)) {
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&PagePolicy::on_decide_policy), this);
  // Reached only when a new-window decision was not taken above; kept so that no path leads to
  // a second window.
  g_signal_connect(view_.get(), "create", G_CALLBACK(&PagePolicy::on_create), this);
  g_signal_connect(view_.get(), "print", G_CALLBACK(&PagePolicy::on_print), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&PagePolicy::on_load_changed), this);
  g_signal_connect(context_.get(), "download-started", G_CALLBACK(&PagePolicy::on_download_started),
                   this);
}

PagePolicy::~PagePolicy() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(context_.get(), this);
}

gboolean PagePolicy::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  const auto& guard = *static_cast<PagePolicy*>(self);
  switch (type) {
    // The web view cannot say which frame asked, so none is trusted: the app's own top document
    // opens links and windows through the shell's click script.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Navigation decisions come for frames too without saying which: the response is where a
      // navigation of the window itself can be told apart, and stopped before it commits.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri =
          webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
      const bool leaves = webkit_response_policy_decision_is_main_frame_main_resource(response) &&
                          (uri == nullptr || origin_of(uri) != guard.app_origin_);
      // What the web view cannot show it would save as a download.
      if (!leaves && webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* PagePolicy::on_create(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/,
                                 gpointer /*self*/) {
  return nullptr;
}

// Should a document of another origin still commit (one that came without a response, such as
// about:blank), the window goes back to the app's page.
gboolean PagePolicy::on_print(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                              gpointer /*self*/) {
  return TRUE;  // handled: the print window is never shown
}

void PagePolicy::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const auto& guard = *static_cast<PagePolicy*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && origin_of(uri) == guard.app_origin_) return;
  webkit_web_view_load_uri(view, guard.app_page_.c_str());
}

void PagePolicy::on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download,
                                     gpointer /*self*/) {
  webkit_download_cancel(download);
}

}  // namespace shell::gtk
