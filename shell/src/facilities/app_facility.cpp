#include "facilities.hpp"

namespace shell::facilities {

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
  return facility;
}

}  // namespace shell::facilities
