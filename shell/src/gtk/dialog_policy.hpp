#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "gobject.hpp"

namespace shell::gtk {

// Shows only the script dialogs the app's top document announced (its page script does so just
// before each), and refuses every other: a frame of another origin cannot chain modal dialogs
// over the app. A refused alert returns at once, a confirm answers false, a prompt null. The
// confirmation before leaving a page is the web view's own and is left to it.
class DialogPolicy {
 public:
  // `page_global` names the handler the page script announces to, as it names the bridge's.
  DialogPolicy(WebKitUserContentManager* content, WebKitWebView* view,
               std::string_view page_global);
  DialogPolicy(const DialogPolicy&) = delete;
  DialogPolicy& operator=(const DialogPolicy&) = delete;
  ~DialogPolicy();

 private:
  static gboolean on_announced(WebKitUserContentManager* content, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  std::string handler_;
  std::string world_;
  std::deque<std::pair<WebKitScriptDialogType, std::string>> announced_;
};

}  // namespace shell::gtk
