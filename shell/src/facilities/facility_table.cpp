#include <algorithm>
#include <string>

#include "shell/facilities.hpp"
#include "text.hpp"

namespace shell::facilities {

Facility known(std::string_view group, std::initializer_list<std::string_view> operations) {
  Facility facility;
  facility.operations.reserve(operations.size());
  for (const auto operation : operations) {
    facility.operations.push_back(
        {.name = std::string(group) + "." + std::string(operation), .body = {}});
  }
  return facility;
}

void offer(Facility& facility, std::string_view operation, OperationBody body) {
  const auto known_operation = std::ranges::find(facility.operations, operation, &Operation::name);
  if (known_operation == facility.operations.end()) {
    facility.operations.push_back({.name = std::string(operation), .body = std::move(body)});
  } else {
    known_operation->body = std::move(body);
  }
}

std::string json_quoted(std::string_view text) {
  return text::lossy_dump(Json(text));
}

std::vector<Facility> builtin() {
  std::vector<Facility> all;
  all.push_back(app());
  all.push_back(event());
  all.push_back(known("image", {"new", "from_bytes", "from_path", "rgba", "size"}));
  all.push_back(known("menu", {"new",
                               "create_default",
                               "append",
                               "prepend",
                               "insert",
                               "remove",
                               "remove_at",
                               "items",
                               "get",
                               "popup",
                               "set_as_app_menu",
                               "set_as_window_menu",
                               "text",
                               "set_text",
                               "is_enabled",
                               "set_enabled",
                               "set_accelerator",
                               "is_checked",
                               "set_checked",
                               "set_icon",
                               "set_as_windows_menu_for_nsapp",
                               "set_as_help_menu_for_nsapp"}));
  all.push_back(path());
  all.push_back(resources());
  all.push_back(
      known("tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                     "set_icon_with_as_template", "set_menu", "set_tooltip", "set_title",
                     "set_visible", "set_show_menu_on_left_click", "set_temp_dir_path"}));
  all.push_back(webview());
  all.push_back(window());
  return all;
}

}  // namespace shell::facilities
