#include "shell/app.hpp"

#include "page_global.hpp"
#include "shell/facilities.hpp"
#include "shell/platform.hpp"
#include "shell/router.hpp"

namespace shell {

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
  auto facilities = facilities::builtin();
  for (auto& facility : facilities_) facilities.push_back(std::move(facility));
  Router router(config, std::move(facilities), std::move(handler_), states_, platform::desktop());
  return platform::run(config, router);
}

}  // namespace shell
