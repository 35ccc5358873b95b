#include "shell/app.hpp"

#include "facilities/facilities.hpp"
#include "platform.hpp"
#include "router.hpp"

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
  auto facilities = facilities::builtin();
  for (auto& facility : facilities_) facilities.push_back(std::move(facility));
  Router router(config, std::move(facilities), std::move(handler_), states_);
  return platform::run(config, router);
}

}  // namespace shell
