#include "commands/tunnel_commands.hpp"

namespace commands {

namespace {

constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

// Runs `body` with the backend while holding the tunnel lock; a poisoned lock answers the error
// text without calling the backend.
template <class Body>
auto with_tunnel(AppState& state, Body&& body)
    -> std::expected<decltype(body(std::declval<vpn::TunnelBackend&>())), std::string> {
  auto tunnel = state.tunnel.lock();
  if (!tunnel) return std::unexpected(std::string(kPoisoned));
  return std::forward<Body>(body)(***tunnel);
}

}  // namespace

std::expected<ConnectionStatus, std::string> connect_tunnel(std::string server_id,
                                                            std::string server_name,
                                                            std::string server_city,
                                                            std::string country_code,
                                                            AppState& state) {
  return with_tunnel(state, [&](vpn::TunnelBackend& backend) {
    auto connected = backend.connect(server_id, server_name, server_city, country_code);
    if (connected) return std::move(*connected);
    // A backend that cannot connect is not a failure of the command: the page gets the reason.
    return ConnectionStatus{
        .state = ConnectionState::unsupported,
        .server_id = std::move(server_id),
        .server_name = std::move(server_name),
        .server_city = std::move(server_city),
        .country_code = std::move(country_code),
        .error_message = std::move(connected.error()),
    };
  });
}

std::expected<ConnectionStatus, std::string> disconnect_tunnel(AppState& state) {
  return with_tunnel(state, [](vpn::TunnelBackend& backend) {
    auto disconnected = backend.disconnect();
    if (disconnected) return std::move(*disconnected);
    return ConnectionStatus{.error_message = std::move(disconnected.error())};
  });
}

std::expected<ConnectionStatus, std::string> get_connection_status(AppState& state) {
  return with_tunnel(state, [](vpn::TunnelBackend& backend) { return backend.get_status(); });
}

std::expected<ConnectionStatistics, std::string> get_connection_statistics(AppState& state) {
  return with_tunnel(state, [](vpn::TunnelBackend& backend) { return backend.get_statistics(); });
}

}  // namespace commands
