#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "committed_page.hpp"
#include "gobject.hpp"
#include "shell/router.hpp"
#include "window.hpp"

namespace shell::gtk {

// Carries calls between the application's page and the router. The scripts exist only in the top
// document of the application's own origin, and the message handler lives in an isolated script
// world that only our relay script there can reach: frames and pages of other origins have no way
// to post. A message is read only while the committed document is of the app's origin.
class Bridge {
 public:
  Bridge(Router& router, const AppConfig& config);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

  // The user content that every web view of the application is created with.
  WebKitUserContentManager* content() const { return content_.get(); }

  // Adds a script of the shell's own to the isolated world of the application's top frame.
  void add_isolated_script(std::string_view source);
  // That world, and the name of the calls' message handler in it.
  const std::string& world() const { return world_; }
  const std::string& handler() const { return handler_; }

  // Calls arriving from now on come from `window`, showing `page`.
  void attach(AppWindow& window, const CommittedPage& page) {
    window_ = &window;
    page_ = &page;
  }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void receive(JSCValue* value, WebKitScriptMessageReply* reply);

  Router& router_;
  // The message handler is named after the page global, and lives in the shell's world.
  std::string handler_;
  std::string world_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::string app_origin_;
  AppWindow* window_ = nullptr;
  const CommittedPage* page_ = nullptr;
};

}  // namespace shell::gtk
