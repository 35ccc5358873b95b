/*
 * Routes a page's command to a registered facility operation or to the application's handler, once
 * the calling page's origin and the window's permissions have passed. Facility operations are
 * flattened into one table at construction, and their page scripts are bound to the configured
 * global name. Operations run with a context sharing the router's events and resources, which
 * forget_page clears for a window.
 */
#include "shell/router.hpp"

#include "shell/origin.hpp"
#include "shell/page_global.hpp"

namespace shell {

namespace {

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace

Router::Router(const AppConfig& config, std::vector<Facility> facilities, CommandHandler handler,
               const StateRegistry& states, PlatformServices services)
    : config_(config),
      app_origin_(app_origin(config.page_source)),
      permissions_(config.capabilities),
      handler_(std::move(handler)),
      states_(states),
      services_(services) {
  for (auto& facility : facilities) {
    for (auto& operation : facility.operations) {
      // A later facility's operation with the same name replaces an earlier one.
      operations_.insert_or_assign(std::move(operation.name), std::move(operation.body));
    }
    if (!facility.page_script.empty()) {
      page_scripts_.push_back(page_global::bind(facility.page_script, config.page_global));
    }
  }
}

void Router::route(std::string command, Payload payload, Reply reply, const CallSource& source) {
  // A page of another origin gets nothing, not even the application's own commands.
  std::string origin = origin_of(source.page_url);
  if (origin.empty() || origin != app_origin_) {
    reply.reject(not_allowed(command));
    return;
  }

  // make_call moves command, payload and reply out, so it runs at most once and only on paths that
  // no longer use those locals.
  auto make_call = [&] {
    return Invoke{.command = std::move(command),
                  .payload = std::move(payload),
                  .reply = std::move(reply),
                  .permission = {.window_label = std::string(source.window.label()),
                                 .origin = std::move(origin)},
                  .states = std::cref(states_)};
  };

  if (const auto operation = operations_.find(command); operation != operations_.end()) {
    // Permission is checked before the body, so a command the window may not use reports not
    // allowed even when it has no body.
    if (!permissions_.allows(source.window.label(), command)) {
      reply.reject(not_allowed(command));
    } else if (!operation->second) {
      reply.reject(not_found(command));
    } else {
      Invoke call = make_call();
      FacilityContext context{.config = config_,
                              .window = source.window,
                              .events = events_,
                              .services = services_,
                              .resources = resources_};
      operation->second(call, context);
    }
    return;
  }

  Invoke call = make_call();
  // A true return ends routing here; false falls through to the not-found answer.
  if (handler_ && handler_(call)) return;
  // The handler declined and has not touched the reply; answer with the name as sent.
  call.reply.reject(not_found(call.command));
}

void Router::forget_page(std::string_view window_label) {
  events_.forget(window_label);
  resources_.forget(window_label);
}

}  // namespace shell
