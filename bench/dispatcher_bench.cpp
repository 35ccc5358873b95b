// One call through the dispatcher as the shell makes it: name and payload in, decode, body, encode,
// reply out. A token command's reply comes from the main loop once the store's thread has called
// the store, so its time includes both hops.
#include <benchmark/benchmark.h>
#include <glib.h>

#include "commands/dispatcher.hpp"
#include "initial_state.hpp"
#include "shell/state_registry.hpp"

namespace {

const shell::StateRegistry& registry() {
  static const shell::StateRegistry states = [] {
    shell::StateRegistry made;
    made.manage(orvane::initial_app_state());
    return made;
  }();
  return states;
}

void run_command(benchmark::State& bench, const std::string& command, const shell::Json& args) {
  std::size_t reply_bytes = 0;
  for (auto _ : bench) {
    bool answered = false;
    shell::Invoke call{
        .command = command,
        .payload = args,
        .reply = shell::Reply([&](shell::Answer answer) {
          reply_bytes += answer.json.size();
          answered = true;
        }),
        .permission = {},
        .states = registry(),
    };
    // A declined call is answered by the shell, here by its reply going at the end of the scope.
    if (commands::dispatch(call)) {
      while (!answered) g_main_context_iteration(nullptr, TRUE);
    }
  }
  benchmark::DoNotOptimize(reply_bytes);
}

const shell::Json kNoArgs = shell::Json::object();
const shell::Json kConnectArgs = {{"serverId", "f0000000-0000-0000-0000-000000000002"},
                                  {"serverName", "Germany"},
                                  {"serverCity", "Frankfurt"},
                                  {"countryCode", "DE"}};

}  // namespace

BENCHMARK_CAPTURE(run_command, get_connection_status, "get_connection_status", kNoArgs);
BENCHMARK_CAPTURE(run_command, get_connection_statistics, "get_connection_statistics", kNoArgs);
BENCHMARK_CAPTURE(run_command, connect_tunnel, "connect_tunnel", kConnectArgs);
BENCHMARK_CAPTURE(run_command, disconnect_tunnel, "disconnect_tunnel", kNoArgs);
BENCHMARK_CAPTURE(run_command, get_available_servers, "get_available_servers", kNoArgs);
BENCHMARK_CAPTURE(run_command, get_system_diagnostics, "get_system_diagnostics", kNoArgs);
BENCHMARK_CAPTURE(run_command, load_secure_token, "load_secure_token", kNoArgs);
BENCHMARK_CAPTURE(run_command, not_a_command, "get_connection_statuz", kNoArgs);
