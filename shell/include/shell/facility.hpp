#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/config.hpp"
#include "shell/events.hpp"
#include "shell/invoke.hpp"
#include "shell/platform_services.hpp"
#include "shell/window.hpp"

namespace shell {

class Resources;

// What a facility body is given besides the call.
struct FacilityContext {
  const AppConfig& config;
  Window& window;
  Events& events;
  const PlatformServices& services;
  Resources& resources;  // what the page holds by id: images, menus, tray icons
};

// Runs one operation; answers through `call.reply`.
using OperationBody = std::function<void(Invoke& call, FacilityContext& context)>;

struct Operation {
  std::string name;  // "facility.operation", for example "window.toggle_maximize"
  // Empty while the operation is known to the shell but not offered yet: an allowed call then
  // answers "Command {command} not found".
  OperationBody body;
};

// A group of shell operations, with an optional script that the shell injects into the
// application's page at document start.
struct Facility {
  std::vector<Operation> operations;
  std::string page_script;
};

}  // namespace shell
