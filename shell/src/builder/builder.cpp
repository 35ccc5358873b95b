#include "shell/builder.hpp"

#include <array>
#include <string>
#include <string_view>

#include "shell/facilities.hpp"
#include "shell/page_global.hpp"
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
  const std::array settings{
      Setting{.name = "transparent", .wanted = window.transparent, .offered = offered.transparent},
      Setting{.name = "content_protected",
              .wanted = window.content_protected,
              .offered = offered.content_protected},
      Setting{.name = "incognito", .wanted = window.incognito, .offered = offered.incognito},
      Setting{.name = "browser_extensions",
              .wanted = window.browser_extensions,
              .offered = offered.browser_extensions},
      Setting{
          .name = "zoom_hotkeys", .wanted = window.zoom_hotkeys, .offered = offered.zoom_hotkeys},
  };
  for (const Setting& setting : settings) {
    if (setting.wanted && !setting.offered) {
      return std::unexpected("the window \"" + window.label + "\" turns on " +
                             std::string(setting.name) + ", which this platform does not offer");
    }
  }
  return {};
}

// Past its bounds (config.hpp) the allocator refuses the threshold, or the kept heap is kept
// nearly whole; a negative value would read as no bound at all.
std::expected<void, std::string> check_kept_heap(const KeptHeap& kept) {
  struct Bound {
    std::string_view name;
    int mib;
    int most;
  };
  for (const Bound& bound :
       {Bound{.name = "largest allocation",
              .mib = kept.largest_allocation_mib,
              .most = KeptHeap::kMostLargestAllocationMib},
        Bound{.name = "freed memory", .mib = kept.freed_mib, .most = KeptHeap::kMostFreedMib}}) {
    if (bound.mib < 0 || bound.mib > bound.most) {
      return std::unexpected("the kept heap's " + std::string(bound.name) + " must be 0 to " +
                             std::to_string(bound.most) + " MiB, not " + std::to_string(bound.mib));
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
  if (config.kept_heap) {
    if (auto checked = check_kept_heap(*config.kept_heap); !checked) return checked;
  }
  auto facilities = facilities::builtin();
  for (auto& facility : facilities_) facilities.push_back(std::move(facility));
  Router router(config, std::move(facilities), std::move(handler_), states_, platform::services());
  return platform::run(config, router);
}

}  // namespace shell
