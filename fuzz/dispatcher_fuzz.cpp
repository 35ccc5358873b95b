// One call as the shell hands it to the dispatcher: the input's first line is the command name,
// the rest its payload, as JSON when it parses and as raw bytes otherwise. Every recognised call is
// answered exactly once with one valid JSON value (errors as strings); a declined call is left
// untouched. The state persists from input to input, as it does in the running app.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "check.hpp"
#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "shell/state_registry.hpp"
#include "token_store/unavailable.hpp"
#include "vpn/windows/tunnel_controller.hpp"

namespace {

using shell::Json;

const shell::StateRegistry& states() {
  static const shell::StateRegistry registry = [] {
    shell::StateRegistry made;
    // No keyring: the store of builds that have none.
    made.manage(std::make_shared<commands::AppState>(
        std::make_unique<vpn::TunnelController>(),
        std::make_unique<commands::token_store::UnavailableStore>(),
        std::make_unique<commands::InPlaceTokenCalls>()));
    return made;
  }();
  return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto end_of_name = input.find('\n');
  const std::string_view name = input.substr(0, end_of_name);
  const std::string_view rest =
      end_of_name == std::string_view::npos ? std::string_view() : input.substr(end_of_name + 1);

  shell::Payload payload = Json::parse(rest, nullptr, /*allow_exceptions=*/false);
  if (std::get<Json>(payload).is_discarded()) payload = shell::Bytes(rest.begin(), rest.end());

  int answers = 0;
  std::optional<shell::Answer> answer;
  shell::Invoke call{
      .command = std::string(name),
      .payload = std::move(payload),
      .reply = shell::Reply([&](shell::Answer given) {
        ++answers;
        answer = std::move(given);
      }),
      .permission = {},
      .states = states(),
  };
  if (!commands::dispatch(call)) {
    FUZZ_CHECK(!call.reply.used() && answers == 0);
    return 0;
  }
  FUZZ_CHECK(answers == 1);
  const Json value = Json::parse(answer->json, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(!value.is_discarded());
  FUZZ_CHECK(answer->ok || value.is_string());
  return 0;
}
