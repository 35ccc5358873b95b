/*
 * Registers the "event" operations that let a page listen for, stop listening for and emit named
 * events through the shared Events table. Every event name passes event_name, so only names that
 * valid_event_name accepts reach Events. Listeners are stored under the calling window's label
 * with Scope::event, which is the only scope that Events::deliver sends to.
 */
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// A missing or non-text "event" is returned with the error from args.text. Only a present name
// with bad characters gets the character-set message, tied to the "event" key.
std::expected<std::string, std::string> event_name(const Arguments& args) {
  auto event = args.text("event");
  if (event && !valid_event_name(*event)) {
    return std::unexpected(args.invalid(
        "event", "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
  }
  return event;
}

}  // namespace

Facility event() {
  Facility facility = known("event", {"emit", "emit_to", "listen", "unlisten"});
  offer(facility, "event.listen", [](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto event = event_name(args);
    if (!event) return call.reply.reject(event.error());
    auto handler = args.id("handler");
    if (!handler) return call.reply.reject(handler.error());
    auto listener = context.events.listen(Events::Scope::event, context.window.label(),
                                          std::move(*event), *handler);
    if (!listener) return call.reply.reject(listener.error());
    call.reply.resolve(Json(*listener));
  });
  // Stopping a listener that is already gone is no error: the page's intent holds.
  offer(facility, "event.unlisten", [](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto event = event_name(args);
    if (!event) return call.reply.reject(event.error());
    auto id = args.id("eventId");
    if (!id) return call.reply.reject(id.error());
    // The result is ignored, so an unknown id, or an id registered under another event name, still
    // resolves null.
    context.events.unlisten(Events::Scope::event, *event, *id);
    call.reply.resolve(Json(nullptr));
  });
  offer(facility, "event.emit", [](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto event = event_name(args);
    if (!event) return call.reply.reject(event.error());
    auto payload = args.value("payload");
    if (!payload) return call.reply.reject(payload.error());
    // Sends to every window whose sink has listeners for this name, the calling window included.
    context.events.emit(*event, *payload);
    call.reply.resolve(Json(nullptr));
  });
  offer(facility, "event.emit_to", [](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    // The target is any text label. A label with no attached sink matches nothing in deliver, so
    // nothing is sent and the call still resolves null.
    auto target = args.text("target");
    if (!target) return call.reply.reject(target.error());
    auto event = event_name(args);
    if (!event) return call.reply.reject(event.error());
    auto payload = args.value("payload");
    if (!payload) return call.reply.reject(payload.error());
    context.events.emit_to(*target, *event, *payload);
    call.reply.resolve(Json(nullptr));
  });
  return facility;
}

}  // namespace shell::facilities
