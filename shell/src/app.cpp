#include "shell/app.hpp"

#include <string_view>

#include "page_global.hpp"
#include "shell/facilities.hpp"
#include "shell/platform.hpp"
#include "shell/router.hpp"

namespace shell {

namespace {

std::expected<void, std::string> check_optional_settings(const WindowConfig& window) {
  const auto& offered = platform::kOptionalSettings;
  struct Setting {
    std::string_view name;
    bool wanted;
    bool offered;
  };
  for (const Setting& setting : {
           Setting{"transparent", window.transparent, offered.transparent},
           Setting{"content_protected", window.content_protected, offered.content_protected},
           Setting{"incognito", window.incognito, offered.incognito},
           Setting{"browser_extensions", window.browser_extensions, offered.browser_extensions},
           Setting{"zoom_hotkeys", window.zoom_hotkeys, offered.zoom_hotkeys},
       }) {
    if (setting.wanted && !setting.offered) {
      return std::unexpected("the window \"" + window.label + "\" turns on " +
                             std::string(setting.name) + ", which this platform does not offer");
    }
  }
  return {};
}

}  // namespace

Builder& Builder::add_facility(Facility facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

Builder& Builder::set_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

std::expected<void, std::string> Builder::run(AppConfig config) && {
  if (config.windows.size() != 1) {
    return std::unexpected("the configuration must describe exactly one window");
  }
  if (!page_global::valid(config.page_global)) {
    return std::unexpected(
        "the configuration's page global must be a JavaScript identifier of ASCII letters, "
        "digits, \"_\" and \"$\", not starting with a digit");
  }
  if (auto checked = check_optional_settings(config.windows.front()); !checked) return checked;
  auto facilities = facilities::builtin();
  for (auto& facility : facilities_) facilities.push_back(std::move(facility));
  Router router(config, std::move(facilities), std::move(handler_), states_, platform::desktop());
  return platform::run(config, router);
}

}  // namespace shell
