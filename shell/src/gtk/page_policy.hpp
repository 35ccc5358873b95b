#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "gobject.hpp"

namespace shell::gtk {

// Keeps the window to the application's page. The main frame never commits a document of another
// origin: such a navigation is stopped as it starts (a link of the app's top document that leads
// elsewhere is opened outside by the shell's click script instead). No second window is ever
// opened (no print window either), no download is ever written, and no response the web view would
// save is taken.
class PagePolicy {
 public:
  PagePolicy(WebKitWebView* view, WebKitWebContext* context, std::string app_origin,
             std::string app_page);
  PagePolicy(const PagePolicy&) = delete;
  PagePolicy& operator=(const PagePolicy&) = delete;
  ~PagePolicy();

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                  gpointer self);

  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitWebContext> context_;
  std::string app_origin_;
  std::string app_page_;
};

}  // namespace shell::gtk
