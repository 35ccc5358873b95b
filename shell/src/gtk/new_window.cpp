#include "new_window.hpp"

#include "shell/facilities.hpp"

namespace shell::gtk {

NewWindowPolicy::NewWindowPolicy(Router& router, AppWindow& window)
    : router_(router), window_(window) {
  g_signal_connect(window_.web_view(), "decide-policy",
                   G_CALLBACK(&NewWindowPolicy::on_decide_policy), this);
  // Reached only when a new-window decision was not taken above; kept so that no path leads to
  // a second window.
  g_signal_connect(window_.web_view(), "create", G_CALLBACK(&NewWindowPolicy::on_create), this);
}

NewWindowPolicy::~NewWindowPolicy() {
  if (window_.web_view() != nullptr) g_signal_handlers_disconnect_by_data(window_.web_view(), this);
}

gboolean NewWindowPolicy::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  static_cast<NewWindowPolicy*>(self)->open(webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* NewWindowPolicy::on_create(WebKitWebView* /*view*/, WebKitNavigationAction* action,
                                      gpointer self) {
  static_cast<NewWindowPolicy*>(self)->open(action);
  return nullptr;
}

void NewWindowPolicy::open(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* url = request == nullptr ? nullptr : webkit_uri_request_get_uri(request);
  WebKitWebView* view = window_.web_view();
  if (url == nullptr || view == nullptr) return;
  const char* page = webkit_web_view_get_uri(view);
  // The answer has no one to go to: a refusal simply drops the address.
  router_.route(std::string(facilities::kOpenUrl), Json{{"url", url}}, Reply([](Answer) {}),
                CallSource{.window = window_, .page_url = page == nullptr ? "" : page});
}

}  // namespace shell::gtk
