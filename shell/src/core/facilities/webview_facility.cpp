/*
 * Builds the webview facility, where each window's single web view is reached through that window.
 * The listing reads the configured windows, while position, size and devtools act on the calling
 * window after for_calling_window has checked any "label" argument.
 */
#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

// Each window holds one web view, labelled like the window.
template <class Body>
OperationBody on_web_view(Body body) {
  // for_calling_window rejects any label other than the caller's, and only then is the body handed
  // the calling window.
  return for_calling_window(
      [body](Invoke& call, FacilityContext& context) { body(call, context.window); });
}

}  // namespace

Facility webview() {
  Facility facility =
      known("webview",
            {"get_all_webviews", "position", "size", "toggle_devtools", "create_webview",
             "create_webview_window", "webview_close", "webview_show", "webview_hide",
             "set_webview_size", "set_webview_position", "set_webview_focus", "set_webview_zoom",
             "set_webview_background_color", "reparent", "print", "clear_all_browsing_data"});
  offer(facility, "webview.get_all_webviews", [](Invoke& call, FacilityContext& context) {
    Json views = Json::array();
    // Entries come from the configured windows, not from open ones, and each view's label doubles
    // as its window label.
    for (const auto& window : context.config.windows) {
      views.push_back(Json{{"label", window.label}, {"windowLabel", window.label}});
    }
    call.reply.resolve(views);
  });
  offer(facility, "webview.position", on_web_view([](Invoke& call, Window& window) {
          call.reply.resolve(to_json(window.state().web_view.position));
        }));
  offer(facility, "webview.size", on_web_view([](Invoke& call, Window& window) {
          call.reply.resolve(to_json(window.state().web_view.size));
        }));
  offer(facility, "webview.toggle_devtools", on_web_view([](Invoke& call, Window& window) {
          if (auto toggled = window.toggle_devtools(); !toggled) {
            return call.reply.reject(toggled.error());
          }
          call.reply.resolve(Json(nullptr));
        }));
  return facility;
}

}  // namespace shell::facilities
