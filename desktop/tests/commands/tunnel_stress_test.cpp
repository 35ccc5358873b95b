// The four tunnel commands from several threads at once, against the real controller. Built with
// ThreadSanitizer by the tsan preset, which reports any access the two locks fail to order.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/tunnel_commands.hpp"
#include "token_store/unavailable.hpp"
#include "vpn/windows/tunnel_controller.hpp"

namespace commands {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 500;
constexpr std::string_view kNotConfigured =
    "VPN server not configured. Please deploy an Orvane VPN server first.";
constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

// Starts `body(thread)` on every thread at the same moment and waits for all of them. The gate is
// a future rather than std::barrier: the MinGW runtime's barrier can miss a wake-up and hang.
void run_together(const std::function<void(int)>& body) {
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      gate.wait();
      body(thread);
    });
  }
  open.set_value();
}

// The four server texts of one connect call all carry that call's tag.
ConnectionStatus attempt(ConnectionState state, const std::string& tag) {
  return {.state = state,
          .server_id = "id-" + tag,
          .server_name = "name-" + tag,
          .server_city = "city-" + tag,
          .country_code = "cc-" + tag,
          .error_message = std::string(kNotConfigured)};
}

// A stored status is the initial one or the whole of one connect call, never a mix of two.
bool is_whole(const ConnectionStatus& status) {
  if (status == ConnectionStatus{}) return true;
  if (!status.server_id || !status.server_id->starts_with("id-")) return false;
  return status == attempt(ConnectionState::error, status.server_id->substr(3));
}

TEST(TunnelStress, CommandsFromManyThreadsSeeWholeStatuses) {
  AppState state(std::make_unique<vpn::TunnelController>(),
                 std::make_unique<token_store::UnavailableStore>(),
                 std::make_unique<InPlaceTokenCalls>());
  std::atomic<int> faults = 0;
  run_together([&](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string tag = std::to_string(thread) + "-" + std::to_string(round);
      const bool ok = connect_tunnel("id-" + tag, "name-" + tag, "city-" + tag, "cc-" + tag,
                                     state) == attempt(ConnectionState::unsupported, tag) &&
                      is_whole(get_connection_status(state).value()) &&
                      get_connection_statistics(state) == ConnectionStatistics{} &&
                      (round % 3 != 0 || disconnect_tunnel(state) == ConnectionStatus{});
      if (!ok) ++faults;
    }
  });
  EXPECT_EQ(faults, 0);
  EXPECT_TRUE(is_whole(get_connection_status(state).value()));
}

// The real controller, except that one connect call in the middle of the run fails the way a
// broken backend would: by throwing after it has started to change the status.
class BreaksOnce final : public vpn::TunnelBackend {
 public:
  explicit BreaksOnce(int breaking_call) : breaking_call_(breaking_call) {}

  std::expected<ConnectionStatus, std::string> connect(std::string_view id, std::string_view name,
                                                       std::string_view city,
                                                       std::string_view country) override {
    auto result = inner_.connect(id, name, city, country);
    if (++connects_ == breaking_call_) throw std::runtime_error("backend broke");
    return result;
  }
  std::expected<ConnectionStatus, std::string> disconnect() override { return inner_.disconnect(); }
  ConnectionStatus get_status() override { return inner_.get_status(); }
  ConnectionStatistics get_statistics() override { return inner_.get_statistics(); }

 private:
  vpn::TunnelController inner_;
  int breaking_call_;
  int connects_ = 0;  // guarded by the tunnel lock that calls us
};

TEST(TunnelStress, ABackendThatThrowsMidRunPoisonsEveryLaterCall) {
  AppState state(std::make_unique<BreaksOnce>(kThreads * kRounds / 2),
                 std::make_unique<token_store::UnavailableStore>(),
                 std::make_unique<InPlaceTokenCalls>());
  std::atomic<int> thrown = 0;
  std::atomic<int> faults = 0;
  run_together([&](int thread) {
    bool poisoned = false;
    // Each result either comes from a healthy tunnel or is the poisoned-lock text; once a thread
    // has seen the text, it never sees a healthy result again.
    auto check = [&](const auto& result) {
      if (result) {
        if (poisoned) ++faults;
      } else if (result.error() == kPoisoned) {
        poisoned = true;
      } else {
        ++faults;
      }
    };
    for (int round = 0; round < kRounds; ++round) {
      const std::string tag = std::to_string(thread) + "-" + std::to_string(round);
      try {
        check(connect_tunnel("id-" + tag, "name-" + tag, "city-" + tag, "cc-" + tag, state));
      } catch (const std::runtime_error&) {
        ++thrown;
        poisoned = true;
      }
      check(get_connection_status(state));
      check(get_connection_statistics(state));
      check(disconnect_tunnel(state));
    }
  });
  EXPECT_EQ(thrown, 1);
  EXPECT_EQ(faults, 0);
  EXPECT_EQ(get_connection_status(state).error(), kPoisoned);
  EXPECT_EQ(connect_tunnel("a", "b", "c", "d", state).error(), kPoisoned);
}

}  // namespace
}  // namespace commands
