/*
 * Registers the resources.close operation, which closes one resource by id for the calling window
 * and answers null.
 */
#include "shell/facilities.hpp"
#include "shell/resources.hpp"

namespace shell::facilities {

Facility resources() {
  Facility facility = known("resources", {"close"});
  offer(facility, "resources.close", [](Invoke& call, FacilityContext& context) {
    auto rid = arguments(call).id("rid");
    if (!rid) return call.reply.reject(rid.error());
    // The calling window's label goes along with the id as owner, and any close error becomes the
    // rejection.
    if (auto closed = context.resources.close(context.window.label(), *rid); !closed) {
      return call.reply.reject(closed.error());
    }
    call.reply.resolve(Json(nullptr));
  });
  return facility;
}

}  // namespace shell::facilities
