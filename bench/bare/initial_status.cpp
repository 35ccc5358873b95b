// Writes the application's answer to get_connection_status at start-up as a C++ string literal, so
// that the bare web view answers the page with the same bytes without linking the application.
#include <cstdio>
#include <memory>
#include <string>

#include "commands/dispatcher.hpp"
#include "initial_state.hpp"
#include "shell/state_registry.hpp"

int main() {
  shell::StateRegistry states;
  states.manage(orvane::initial_app_state());
  shell::Answer answer;
  shell::Invoke call{
      .command = "get_connection_status",
      .payload = shell::Json::object(),
      .reply = shell::Reply([&](shell::Answer given) { answer = std::move(given); }),
      .permission = {},
      .states = states,
  };
  if (!commands::dispatch(call) || !answer.ok) return 1;
  std::printf("R\"json(%s)json\"\n", answer.json.c_str());
  return 0;
}
