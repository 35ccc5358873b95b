#include "shell/facilities.hpp"

namespace shell::facilities {

// Resources are what the image, menu and tray facilities hand out; none of them is offered yet,
// so no id names a resource.
Facility resources() {
  Facility facility = known("resources", {"close"});
  offer(facility, "resources.close", [](Invoke& call, FacilityContext&) {
    auto rid = arguments(call).id("rid");
    if (!rid) return call.reply.reject(rid.error());
    call.reply.reject("there is no resource with id " + std::to_string(*rid));
  });
  return facility;
}

}  // namespace shell::facilities
