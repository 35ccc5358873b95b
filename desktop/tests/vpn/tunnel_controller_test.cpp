/*
 * Drives the tunnel commands against an AppState built around a TunnelController. The tests check
 * three things. A fresh state reports the default status and zero statistics. Connecting replies
 * "unsupported" with the not-configured message and stores the same status as "error".
 * Disconnecting always brings back the default status, whether or not a connect came first.
 */
#include "vpn/windows/tunnel_controller.hpp"

#include <gtest/gtest.h>

#include "commands/tunnel_commands.hpp"
#include "token_store/unavailable.hpp"

namespace commands {
namespace {

constexpr std::string_view kNotConfigured =
    "VPN server not configured. Please deploy an Orvane VPN server first.";

// Each test builds its own state, so no stored status carries over from one test to the next; the
// token store here is the unavailable one.
AppState fresh_state() {
  return AppState(std::make_unique<vpn::TunnelController>(),
                  std::make_unique<token_store::UnavailableStore>(),
                  std::make_unique<InPlaceTokenCalls>());
}

TEST(TunnelController, StartsDisconnectedWithZeroCounters) {
  auto state = fresh_state();
  EXPECT_EQ(get_connection_status(state).value(), ConnectionStatus{});
  EXPECT_EQ(get_connection_statistics(state).value(), ConnectionStatistics{});
}

TEST(TunnelController, ConnectAnswersUnsupportedAndStoresError) {
  auto state = fresh_state();
  // The four server texts come back unchanged in the reply, even for an id that no catalogue
  // holds.
  auto reply = connect_tunnel("not-in-catalogue", "Name", "City", "XX", state).value();
  ConnectionStatus expected{.state = ConnectionState::unsupported,
                            .server_id = "not-in-catalogue",
                            .server_name = "Name",
                            .server_city = "City",
                            .country_code = "XX",
                            .error_message = std::string(kNotConfigured)};
  EXPECT_EQ(reply, expected);
  // Only the state differs between the reply and what is stored: the reply says unsupported, the
  // stored status says error.
  expected.state = ConnectionState::error;
  EXPECT_EQ(get_connection_status(state).value(), expected);

  // A second attempt replaces every server text; the state stays "error".
  connect_tunnel("", "", "", "", state).value();
  auto stored = get_connection_status(state).value();
  EXPECT_EQ(stored.state, ConnectionState::error);
  EXPECT_EQ(stored.server_id, "");
  EXPECT_EQ(stored.country_code, "");
  // A failed connect leaves the statistics at their zero defaults.
  EXPECT_EQ(get_connection_statistics(state).value(), ConnectionStatistics{});
}

TEST(TunnelController, DisconnectRestoresTheInitialStatus) {
  auto state = fresh_state();
  // Disconnecting a tunnel that never connected is accepted and returns the same default status.
  EXPECT_EQ(disconnect_tunnel(state).value(), ConnectionStatus{});
  connect_tunnel("a", "b", "c", "d", state).value();
  EXPECT_EQ(disconnect_tunnel(state).value(), ConnectionStatus{});
  EXPECT_EQ(get_connection_status(state).value(), ConnectionStatus{});
}

}  // namespace
}  // namespace commands
