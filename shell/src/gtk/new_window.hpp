#pragma once

#include <webkit2/webkit2.h>

#include "shell/router.hpp"
#include "window.hpp"

namespace shell::gtk {

// The application has one window: a page asking for another (a link with target "_blank" that
// no script took, window.open) gets none. Its address is handed to the opener as a call from the
// page, under the same checks as any call; refused addresses are dropped.
class NewWindowPolicy {
 public:
  NewWindowPolicy(Router& router, AppWindow& window);
  NewWindowPolicy(const NewWindowPolicy&) = delete;
  NewWindowPolicy& operator=(const NewWindowPolicy&) = delete;
  ~NewWindowPolicy();

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  void open(WebKitNavigationAction* action);

  Router& router_;
  AppWindow& window_;
};

}  // namespace shell::gtk
