#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "gobject.hpp"
#include "shell/router.hpp"
#include "window.hpp"

namespace shell::gtk {

// Carries calls between the application's page and the router. The message handler lives in an
// isolated script world that only our relay script in the top frame of the application's own page
// can reach: frames of other origins, and pages the window navigates to, have no way to post.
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

  // Calls arriving from now on come from `window`.
  void attach(AppWindow& window) { window_ = &window; }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void receive(JSCValue* value, WebKitScriptMessageReply* reply);

  Router& router_;
  // The message handler is named after the page global, and lives in the shell's world.
  std::string handler_;
  std::string world_;
  std::string pattern_;
  GObjectPtr<WebKitUserContentManager> content_;
  AppWindow* window_ = nullptr;
};

}  // namespace shell::gtk
