#include "shell/testing.hpp"

#include "shell/facilities.hpp"
#include "shell/origin.hpp"
#include "shell/platform.hpp"
#include "shell/router.hpp"

namespace shell {

TestShell::TestShell(const AppConfig& config, std::vector<Facility> app_facilities,
                     CommandHandler handler)
    : page_url(app_origin(config.page_source) + "/index.html") {
  auto facilities = facilities::builtin();
  for (auto& facility : app_facilities) facilities.push_back(std::move(facility));
  router_ = std::make_unique<Router>(config, std::move(facilities), std::move(handler), states,
                                     platform::services());
}

TestShell::~TestShell() = default;

std::string TestShell::call(std::string command, Payload payload) {
  return call_from(window, page_url, std::move(command), std::move(payload));
}

std::string TestShell::call_from(Window& from, std::string_view url, std::string command,
                                 Payload payload) {
  std::string answer = "unanswered";
  router_->route(std::move(command), std::move(payload),
                 Reply([&](const Answer& a) { answer = (a.ok ? "ok:" : "error:") + a.json; }),
                 CallSource{.window = from, .page_url = url});
  return answer;
}

}  // namespace shell
