#include "commands/tunnel_commands.hpp"

#include <gtest/gtest.h>

#include "throwing_backend.hpp"
#include "token_store/unavailable.hpp"

namespace commands {
namespace {

constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

TEST(TunnelCommands, AFailedDisconnectIsReportedAsDisconnectedWithTheReason) {
  AppState state(std::make_unique<ThrowingBackend>(),
                 std::make_unique<token_store::UnavailableStore>(),
                 std::make_unique<InPlaceTokenCalls>());
  EXPECT_EQ(disconnect_tunnel(state).value(),
            ConnectionStatus{.error_message = "cannot tear down"});
}

TEST(TunnelCommands, AThrowWhileHoldingTheLockPoisonsEveryTunnelCommand) {
  AppState state(std::make_unique<ThrowingBackend>(),
                 std::make_unique<token_store::UnavailableStore>(),
                 std::make_unique<InPlaceTokenCalls>());
  EXPECT_THROW((void)connect_tunnel("a", "b", "c", "d", state), std::runtime_error);
  EXPECT_EQ(get_connection_status(state).error(), kPoisoned);
  EXPECT_EQ(get_connection_statistics(state).error(), kPoisoned);
  EXPECT_EQ(disconnect_tunnel(state).error(), kPoisoned);
  EXPECT_EQ(connect_tunnel("a", "b", "c", "d", state).error(), kPoisoned);
}

}  // namespace
}  // namespace commands
