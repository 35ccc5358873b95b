#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/config.hpp"
#include "shell/events.hpp"
#include "shell/facility.hpp"
#include "shell/invoke.hpp"
#include "shell/permissions.hpp"
#include "shell/platform_services.hpp"
#include "shell/resources.hpp"
#include "shell/state_registry.hpp"
#include "shell/window.hpp"

namespace shell {

// Where a call came from: the window, and the address of the page it showed when the call
// arrived.
struct CallSource {
  Window& window;
  std::string_view page_url;
};

// Places every call from a page: a shell operation (after the permission check), else the
// application's command handler, else "not found". Calls from any page other than the
// application's own are refused before anything runs.
class Router {
 public:
  Router(const AppConfig& config, std::vector<Facility> facilities, CommandHandler handler,
         const StateRegistry& states, PlatformServices services);

  void route(std::string command, Payload payload, Reply reply, const CallSource& source);

  // The facilities' page scripts, in registration order, with the page global put in.
  const std::vector<std::string>& page_scripts() const { return page_scripts_; }

  // The events between the shell and the windows' pages.
  Events& events() { return events_; }
  // What the pages hold by id: images, menus, tray icons.
  Resources& resources() { return resources_; }

  // A new document replaced the page of `window_label`: its listeners and everything it held go
  // with the old one, whichever web view showed it.
  void forget_page(std::string_view window_label);

 private:
  const AppConfig& config_;
  std::string app_origin_;
  Permissions permissions_;
  std::unordered_map<std::string, OperationBody> operations_;
  std::vector<std::string> page_scripts_;
  CommandHandler handler_;
  const StateRegistry& states_;
  PlatformServices services_;
  Events events_;
  Resources resources_{events_};
};

}  // namespace shell
