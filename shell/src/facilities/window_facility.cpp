#include "facilities.hpp"

namespace shell::facilities {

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
  offer(facility, "window.toggle_maximize", [](Invoke& call, FacilityContext& context) {
    context.window.toggle_maximize();
    call.reply.resolve(Json(nullptr));
  });
  return facility;
}

}  // namespace shell::facilities
