/*
 * Registers the "app" operations that report the configured product identity, the shell's build
 * version and the bundle type, and that add or remove application-scope listeners in the shared
 * Events table. known lists the operation names first, and each offer then attaches a body to one
 * of those names. Every body answers through call.reply, either resolving a JSON value or
 * rejecting with text.
 */
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// The shell's own version, from its build.
constexpr std::string_view kShellVersion = SHELL_VERSION;

}  // namespace

Facility app() {
  Facility facility =
      known("app", {"name", "version", "shell_version", "identifier", "bundle_type",
                    "supports_multiple_windows", "register_listener", "remove_listener", "show",
                    "hide", "set_app_theme", "default_window_icon", "fetch_data_store_identifiers",
                    "remove_data_store", "set_dock_visibility"});
  offer(facility, "app.name", [](Invoke& call, FacilityContext& context) {
    call.reply.resolve(Json(context.config.identity.product_name));
  });
  offer(facility, "app.version", [](Invoke& call, FacilityContext& context) {
    call.reply.resolve(Json(context.config.identity.version));
  });
  offer(facility, "app.shell_version",
        [](Invoke& call, FacilityContext&) { call.reply.resolve(Json(kShellVersion)); });
  offer(facility, "app.identifier", [](Invoke& call, FacilityContext& context) {
    call.reply.resolve(Json(context.config.identity.identifier));
  });
  offer(facility, "app.bundle_type", [](Invoke& call, FacilityContext& context) {
    const auto& bundle = context.config.bundle_type;
    // A configuration without a bundle type answers null rather than an empty string.
    call.reply.resolve(bundle ? Json(*bundle) : Json(nullptr));
  });
  // The shell runs exactly one window.
  offer(facility, "app.supports_multiple_windows",
        [](Invoke& call, FacilityContext&) { call.reply.resolve(Json(false)); });
  // The listener is stored with Scope::app under the calling window's label, and the id that
  // Events hands out is the reply. The per-page and per-event limits in Events::listen apply here
  // too.
  offer(facility, "app.register_listener", [](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto event = args.text("event");
    // Each argument is checked in turn, and the first failure rejects the call before any listener
    // is made.
    if (!event) return call.reply.reject(event.error());
    auto handler = args.id("handler");
    if (!handler) return call.reply.reject(handler.error());
    auto listener = context.events.listen(Events::Scope::app, context.window.label(),
                                          std::move(*event), *handler);
    if (!listener) return call.reply.reject(listener.error());
    call.reply.resolve(Json(*listener));
  });
  offer(facility, "app.remove_listener", [](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto event = args.text("event");
    if (!event) return call.reply.reject(event.error());
    auto id = args.id("id");
    if (!id) return call.reply.reject(id.error());
    // Unlike event.unlisten, a listener that is not found is an error here. The event name goes
    // through json_quoted, so the message shows it quoted and escaped.
    if (!context.events.unlisten(Events::Scope::app, *event, *id)) {
      return call.reply.reject("there is no application listener " + std::to_string(*id) + " for " +
                               json_quoted(*event));
    }
    call.reply.resolve(Json(nullptr));
  });
  return facility;
}

}  // namespace shell::facilities
