/*
 * Builds the window facility, which answers reads of the calling window's state and screen and
 * performs a few changes. Each read takes a fresh snapshot through state() or screen() and turns
 * it into JSON. state_read and screen_read can also take a member naming an optional reason, which
 * becomes the rejection when the window system cannot tell the value. Window-scoped operations go
 * through for_calling_window, so such a call may name only its own window. The public to_json
 * overloads give the point and size shapes that the webview facility also uses.
 */
#include <array>
#include <functional>
#include <utility>

#include "shell/facilities.hpp"

namespace shell::facilities {

Json to_json(Point point) {
  return Json{{"x", point.x}, {"y", point.y}};
}

Json to_json(Size size) {
  return Json{{"width", size.width}, {"height", size.height}};
}

namespace {

Json monitor_json(const Monitor& monitor) {
  // A monitor without a name gets null, and workArea nests position and size in the same shape as
  // the outer bounds.
  return Json{{"name", monitor.name ? Json(*monitor.name) : Json(nullptr)},
              {"position", to_json(monitor.bounds.position)},
              {"size", to_json(monitor.bounds.size)},
              {"workArea",
               {{"position", to_json(monitor.work_area.position)},
                {"size", to_json(monitor.work_area.size)}}},
              {"scaleFactor", monitor.scale_factor}};
}

Json monitor_at(const Screen& screen, std::optional<std::size_t> index) {
  // A missing index or one past the end gives null instead of failing; index 2 with two monitors
  // is null.
  if (!index || *index >= screen.monitors.size()) return Json(nullptr);
  return monitor_json(screen.monitors[*index]);
}

Json theme_json(std::optional<Theme> theme) {
  if (!theme) return Json(nullptr);
  // Any theme other than dark is reported as "light"; no theme at all is null.
  return Json(*theme == Theme::dark ? "dark" : "light");
}

using Unknown = std::optional<std::string>;

// A read of the window's state, answered for the window the call names (its own by default);
// where the window system cannot tell the value, the reason why is the answer's error.
OperationBody state_read(std::function<Json(const WindowState&)> read,
                         Unknown WindowState::* unknown = nullptr) {
  return for_calling_window(
      [read = std::move(read), unknown](Invoke& call, FacilityContext& context) {
        // The state is held in one local per call, so the unknown check and the read see the same
        // snapshot.
        const WindowState state = context.window.state();
        // With a member given, a set reason rejects the call; without one, the read answers every
        // time.
        if (unknown != nullptr && state.*unknown) return call.reply.reject(*(state.*unknown));
        call.reply.resolve(read(state));
      });
}

OperationBody screen_read(std::function<Json(const Screen&)> read,
                          Unknown Screen::* unknown = nullptr) {
  return for_calling_window(
      [read = std::move(read), unknown](Invoke& call, FacilityContext& context) {
        const Screen screen = context.window.screen();
        if (unknown != nullptr && screen.*unknown) return call.reply.reject(*(screen.*unknown));
        call.reply.resolve(read(screen));
      });
}

void monitor_from_point(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto x = args.number("x");
  if (!x) return call.reply.reject(x.error());
  auto y = args.number("y");
  if (!y) return call.reply.reject(y.error());
  const Screen screen = context.window.screen();
  for (const auto& monitor : screen.monitors) {
    const Rect& area = monitor.bounds;
    // Bounds are half-open: on a monitor at x 0 with width 1920, x 1920 misses it and falls to the
    // next monitor, and the first match in list order wins.
    if (*x >= area.position.x && *y >= area.position.y && *x < area.position.x + area.size.width &&
        *y < area.position.y + area.size.height) {
      return call.reply.resolve(monitor_json(monitor));
    }
  }
  // A point on no monitor resolves to null.
  call.reply.resolve(Json(nullptr));
}

// Reads that exist only where windows are activities or scenes.
void unsupported(Invoke& call, FacilityContext&) {
  call.reply.reject(call.command + " is not supported on this platform");
}

}  // namespace

OperationBody for_calling_window(OperationBody body) {
  return [body = std::move(body)](Invoke& call, FacilityContext& context) {
    // The label is optional and defaults to the caller; naming any other window is rejected, even
    // a configured one, so only the calling window is reachable here.
    auto label = arguments(call).optional_text("label");
    if (!label) return call.reply.reject(label.error());
    if (*label && **label != context.window.label()) {
      return call.reply.reject("there is no window labelled " + json_quoted(**label));
    }
    body(call, context);
  };
}

Facility window() {
  Facility facility = known(
      "window",
      {// reads
       "get_all_windows", "title", "theme", "inner_position", "outer_position", "inner_size",
       "outer_size", "scale_factor", "cursor_position", "current_monitor", "primary_monitor",
       "available_monitors", "monitor_from_point", "is_visible", "is_focused", "is_enabled",
       "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
       "is_maximized", "is_minimized", "is_fullscreen", "is_always_on_top", "activity_name",
       "scene_identifier",
       // changes
       "toggle_maximize", "create", "center", "close", "destroy", "show", "hide", "maximize",
       "unmaximize", "minimize", "unminimize", "set_focus", "set_title", "set_size", "set_min_size",
       "set_max_size", "set_size_constraints", "set_position", "set_resizable", "set_maximizable",
       "set_minimizable", "set_closable", "set_decorations", "set_shadow", "set_effects",
       "set_always_on_top", "set_always_on_bottom", "set_fullscreen", "set_simple_fullscreen",
       "set_skip_taskbar", "set_content_protected", "set_visible_on_all_workspaces", "set_enabled",
       "set_icon", "set_background_color", "set_theme", "set_cursor_grab", "set_cursor_visible",
       "set_cursor_icon", "set_cursor_position", "set_ignore_cursor_events", "set_progress_bar",
       "set_badge_count", "set_badge_label", "set_overlay_icon", "set_title_bar_style",
       "request_user_attention", "start_dragging", "start_resize_dragging"});

  offer(facility, "window.get_all_windows", [](Invoke& call, FacilityContext& context) {
    Json labels = Json::array();
    // Labels come from the configuration, so a label listed here need not belong to an open
    // window.
    for (const auto& window : context.config.windows) labels.push_back(window.label);
    call.reply.resolve(labels);
  });

  using Field = std::pair<std::string_view, std::function<Json(const WindowState&)>>;
  // Each table entry becomes a window.<name> read with no unknown reason, so these reads never
  // reject over an unknown value.
  const auto fields = std::to_array<Field>({
      {"title",
       [](const WindowState& s) {
         return Json(s.title);
       }},
      {"theme",
       [](const WindowState& s) {
         return theme_json(s.theme);
       }},
      {"inner_size",
       [](const WindowState& s) {
         return to_json(s.inner.size);
       }},
      {"outer_size",
       [](const WindowState& s) {
         return to_json(s.outer.size);
       }},
      {"scale_factor",
       [](const WindowState& s) {
         return Json(s.scale_factor);
       }},
      {"is_visible",
       [](const WindowState& s) {
         return Json(s.visible);
       }},
      {"is_focused",
       [](const WindowState& s) {
         return Json(s.focused);
       }},
      {"is_enabled",
       [](const WindowState& s) {
         return Json(s.enabled);
       }},
      {"is_decorated",
       [](const WindowState& s) {
         return Json(s.decorated);
       }},
      {"is_resizable",
       [](const WindowState& s) {
         return Json(s.resizable);
       }},
      {"is_maximizable",
       [](const WindowState& s) {
         return Json(s.maximizable);
       }},
      {"is_minimizable",
       [](const WindowState& s) {
         return Json(s.minimizable);
       }},
      {"is_closable",
       [](const WindowState& s) {
         return Json(s.closable);
       }},
      {"is_maximized",
       [](const WindowState& s) {
         return Json(s.maximized);
       }},
      {"is_fullscreen",
       [](const WindowState& s) {
         return Json(s.fullscreen);
       }},
      {"is_always_on_top",
       [](const WindowState& s) {
         return Json(s.always_on_top);
       }},
  });
  for (const auto& [name, read] : fields) {
    offer(facility, "window." + std::string(name), state_read(read));
  }

  // Both positions reject together with the same position_unknown reason, while the sizes in the
  // table never do.
  offer(facility, "window.inner_position",
        state_read([](const WindowState& s) { return to_json(s.inner.position); },
                   &WindowState::position_unknown));
  offer(facility, "window.outer_position",
        state_read([](const WindowState& s) { return to_json(s.outer.position); },
                   &WindowState::position_unknown));
  offer(facility, "window.is_minimized",
        state_read([](const WindowState& s) { return Json(s.minimized); },
                   &WindowState::minimized_unknown));
  offer(facility, "window.cursor_position",
        screen_read([](const Screen& s) { return to_json(s.cursor); }, &Screen::cursor_unknown));
  // No unknown member here: a current monitor that cannot be told reaches monitor_at as an empty
  // index and answers null.
  offer(facility, "window.current_monitor",
        screen_read([](const Screen& s) { return monitor_at(s, s.current); }));
  // The primary monitor, by contrast, rejects with its reason when primary_unknown is set.
  offer(facility, "window.primary_monitor",
        screen_read([](const Screen& s) { return monitor_at(s, s.primary); },
                    &Screen::primary_unknown));
  offer(facility, "window.available_monitors", screen_read([](const Screen& s) {
          Json monitors = Json::array();
          for (const auto& monitor : s.monitors) monitors.push_back(monitor_json(monitor));
          return monitors;
        }));
  // monitor_from_point is not wrapped in for_calling_window, so a label argument is not checked
  // for it.
  offer(facility, "window.monitor_from_point", &monitor_from_point);
  offer(facility, "window.activity_name", &unsupported);
  offer(facility, "window.scene_identifier", &unsupported);

  offer(facility, "window.toggle_maximize",
        for_calling_window([](Invoke& call, FacilityContext& context) {
          // The call answers null once toggle_maximize returns.
          context.window.toggle_maximize();
          call.reply.resolve(Json(nullptr));
        }));
  return facility;
}

}  // namespace shell::facilities
