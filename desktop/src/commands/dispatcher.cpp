/*
 * Maps a command name from the page to one of nine handlers and answers through the call's reply.
 * dispatch first recognises the name, filtering by length and then comparing against the table; an
 * unknown name returns false and leaves the call untouched. run then switches on the command.
 * Tunnel commands decode their arguments, fetch the registered AppState and encode the backend's
 * result as JSON. Token commands hand their store call to the state's TokenCalls and move the
 * reply into the finishing callback. Every path runs inside guarded, so an exception becomes a
 * rejection instead of reaching the shell.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>

#include "commands/app_state.hpp"
#include "commands/diagnostics.hpp"
#include "commands/server_catalogue.hpp"
#include "commands/tunnel_commands.hpp"
#include "commands/wire_json.hpp"
#include "shell/arguments.hpp"
#include "shell/state_registry.hpp"

namespace commands {

namespace {

// One enumerator per entry in kCommands; run's switch names every one of them, so a new command
// needs both an entry and a case.
enum class Command : std::uint8_t {
  connect_tunnel,
  disconnect_tunnel,
  save_secure_token,
  load_secure_token,
  delete_secure_token,
  get_connection_status,
  get_available_servers,
  get_system_diagnostics,
  get_connection_statistics,
};

struct NamedCommand {
  std::string_view name;
  Command command;
};

// Grouped by name length, so a name is compared only with the commands as long as it.
constexpr std::array<NamedCommand, 9> kCommands{{
    {.name = "connect_tunnel", .command = Command::connect_tunnel},
    {.name = "disconnect_tunnel", .command = Command::disconnect_tunnel},
    {.name = "save_secure_token", .command = Command::save_secure_token},
    {.name = "load_secure_token", .command = Command::load_secure_token},
    {.name = "delete_secure_token", .command = Command::delete_secure_token},
    {.name = "get_connection_status", .command = Command::get_connection_status},
    {.name = "get_available_servers", .command = Command::get_available_servers},
    {.name = "get_system_diagnostics", .command = Command::get_system_diagnostics},
    {.name = "get_connection_statistics", .command = Command::get_connection_statistics},
}};
// Names of other lengths are turned away before any comparison.
constexpr auto kNameLengths = std::ranges::minmax(
    kCommands | std::views::transform([](const NamedCommand& entry) { return entry.name.size(); }));

// Reserves the summed length first so the parts are appended into one allocation: concat("command
// ", "x", " failed") reserves 8 + 1 + 7 = 16 characters.
template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ...));
  (out.append(std::string_view(parts)), ...);
  return out;
}

// The lengths run from 14 (connect_tunnel) to 25 (get_connection_statistics). For example,
// "get_connection_statuz" has 21 characters, passes the range and is compared only with
// get_connection_status and get_available_servers; both differ, so it yields nullopt.
std::optional<Command> recognise(std::string_view name) {
  if (name.size() < kNameLengths.min || name.size() > kNameLengths.max) return std::nullopt;
  for (const auto& entry : kCommands) {
    if (entry.name.size() == name.size() && entry.name == name) return entry.command;
  }
  return std::nullopt;
}

// Every command argument is a required value: a null one is of the wrong type.
shell::Arguments arguments(const shell::Invoke& call) {
  return shell::Arguments(call, shell::NullMember::wrong_type);
}

// The state comes from the registry by type; when none is registered, the error text names the
// command so the page learns which call lacked it.
std::expected<std::shared_ptr<AppState>, std::string> app_state(const shell::Invoke& call,
                                                                std::string_view command) {
  if (auto state = call.states.get().get<AppState>()) return state;
  return std::unexpected(concat("command ", command,
                                " needs its argument `state` (AppState), which must be registered "
                                "with the shell before the command is used"));
}

// Nothing thrown inside a command reaches the shell: `failed` gets the text of what went wrong.
template <class Body, class Failed>
void guarded(std::string_view command, Body&& body, Failed&& failed) {
  // The second handler catches throws that are not std::exception, which carry no text, so the
  // message ends at "failed".
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& failure) {
    std::forward<Failed>(failed)(concat("command ", command, " failed: ", failure.what()));
  } catch (...) {
    std::forward<Failed>(failed)(concat("command ", command, " failed"));
  }
}

// Success is encoded to JSON text; an error passes on as the same text, so backend and store
// errors reach the page unchanged.
template <class T>
TokenAnswer encoded(const std::expected<T, std::string>& result) {
  if (result) return wire::to_json(*result);
  return std::unexpected(result.error());
}

void deliver(shell::Reply& reply, TokenAnswer answer) {
  if (answer) {
    reply.resolve_json(std::move(*answer));
  } else {
    reply.reject(answer.error());
  }
}

template <class T>
void answer(shell::Reply& reply, const std::expected<T, std::string>& result) {
  deliver(reply, encoded(result));
}

// The state is looked up only after any argument decoding in the caller, so a malformed call is
// rejected before the registry is consulted.
template <class Body>
void with_state(shell::Invoke& call, std::string_view command, Body&& body) {
  auto state = app_state(call, command);
  if (!state) return call.reply.reject(state.error());
  answer(call.reply, std::forward<Body>(body)(**state));
}

// The store may wait on another process (a stalled daemon, up to the store's own bound), so its
// call runs where the state's token calls run it and the reply follows once it has ended.
template <class StoreCall>
void with_token_store(shell::Invoke& call, std::string_view command, StoreCall store_call) {
  // The reply is moved into the finish callback, so call.reply must not be used after run is
  // called. The command name is copied because the work may run after this call has returned.
  auto state = app_state(call, command);
  if (!state) return call.reply.reject(state.error());
  (*state)->token_calls->run(
      [&store = *(*state)->token_store, store_call = std::move(store_call),
       name = std::string(command)]() mutable {
        TokenAnswer result;
        // guarded keeps the work from throwing, as TokenCalls requires; a failure becomes the
        // error answer instead.
        guarded(
            name, [&] { result = encoded(store_call(store)); },
            [&](std::string failure) { result = std::unexpected(std::move(failure)); });
        return result;
      },
      [reply = std::move(call.reply)](TokenAnswer result) mutable {
        // Runs where finish is called, which TokenCalls places on the asking thread, so the reply
        // is only touched there.
        deliver(reply, std::move(result));
      });
}

void connect(shell::Invoke& call, std::string_view command) {
  // Decoded in parameter order; only the first failing key is reported.
  std::array<std::string, 4> texts;
  constexpr std::array<std::string_view, 4> kKeys{"serverId", "serverName", "serverCity",
                                                  "countryCode"};
  const shell::Arguments args = arguments(call);
  // A missing or mistyped key rejects the call at once; later keys are not read and the tunnel is
  // not touched.
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    auto text = args.text(kKeys[i]);
    if (!text) return call.reply.reject(text.error());
    texts[i] = std::move(*text);
  }
  // The texts are moved because they are no longer needed once connect_tunnel has them.
  with_state(call, command, [&](AppState& state) {
    return connect_tunnel(std::move(texts[0]), std::move(texts[1]), std::move(texts[2]),
                          std::move(texts[3]), state);
  });
}

void run(Command command, std::string_view name, shell::Invoke& call) {
  switch (command) {
    case Command::connect_tunnel:
      return connect(call, name);
    case Command::disconnect_tunnel:
      return with_state(call, name, disconnect_tunnel);
    case Command::get_connection_status:
      return with_state(call, name, get_connection_status);
    case Command::get_connection_statistics:
      return with_state(call, name, get_connection_statistics);
    case Command::get_available_servers:
      // These two need no state, so they answer even when no AppState is registered.
      return call.reply.resolve_json(wire::to_json(get_available_servers()));
    case Command::get_system_diagnostics:
      return call.reply.resolve_json(wire::to_json(get_system_diagnostics()));
    // The token is decoded before the state lookup, so a bad token argument is rejected even
    // without a registered state.
    case Command::save_secure_token: {
      auto token = arguments(call).text("token");
      if (!token) return call.reply.reject(token.error());
      return with_token_store(
          call, name, [token = std::move(*token)](TokenStore& store) { return store.save(token); });
    }
    case Command::load_secure_token:
      return with_token_store(call, name, [](TokenStore& store) { return store.load(); });
    case Command::delete_secure_token:
      return with_token_store(call, name, [](TokenStore& store) { return store.remove(); });
  }
}

}  // namespace

// Returns true once the name is recognised, even when the body failed; the failure has then been
// sent as a rejection through the reply.
bool dispatch(shell::Invoke& call) {
  auto command = recognise(call.command);
  if (!command) return false;
  guarded(
      call.command, [&] { run(*command, call.command, call); },
      [&](const std::string& failure) { call.reply.reject(failure); });
  return true;
}

}  // namespace commands
