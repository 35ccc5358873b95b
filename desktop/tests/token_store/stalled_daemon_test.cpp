// The token store against a real gnome-keyring that the test stops (SIGSTOP) and lets go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "keyring.hpp"
#include "window_commands.hpp"

namespace commands::token_store {
namespace {

constexpr std::string_view kNoAnswer =
    "Secret Service error: no answer from the Secret Service within 3 seconds";

pid_t secret_service_pid() {
  GError* raw = nullptr;
  ObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) {
    ADD_FAILURE() << error->message;
    return 0;
  }
  VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
  error.reset(raw);
  if (error) {
    ADD_FAILURE() << error->message;
    return 0;
  }
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return static_cast<pid_t>(pid);
}

// Keeps the daemon stopped for its lifetime, so that a failed assertion still lets it go on.
class StoppedProcess {
 public:
  explicit StoppedProcess(pid_t pid) : pid_(pid) { EXPECT_EQ(kill(pid_, SIGSTOP), 0); }
  ~StoppedProcess() { kill(pid_, SIGCONT); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

 private:
  pid_t pid_;
};

TEST(StalledDaemon, EveryCallEndsWithABoundedError) {
  const pid_t daemon = secret_service_pid();
  ASSERT_GT(daemon, 1);
  {
    // The first call is also the first contact with the service: connecting must be bounded too.
    StoppedProcess stopped(daemon);
    const std::string token = std::string(kTellTale) + "-stalled";
    EXPECT_EQ(store.save(token), std::unexpected(std::string(kNoAnswer)));
    EXPECT_EQ(store.load(), std::unexpected(std::string(kNoAnswer)));
    EXPECT_EQ(store.remove(), std::unexpected(std::string(kNoAnswer)));
  }
  EXPECT_EQ(saved("after the stall"), "after the stall");
  EXPECT_EQ(store.remove(), true);
}

// The window's side of the same stall: the token commands wait on the store's own thread, while
// the window's loop runs and answers every other command at once; each token call ends with the
// store's bounded error, on the window's thread, in the order asked.
TEST(StalledDaemon, TheWindowAnswersOtherCommandsWhileATokenCallWaits) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  // Beyond the store's own bound on one call, with room for a busy machine.
  constexpr auto kAnswerBound = 5000ms;
  const std::string no_answer = shell::Json(std::string(kNoAnswer)).dump();
  const pid_t daemon = secret_service_pid();
  ASSERT_GT(daemon, 1);
  WindowCommands window;
  {
    StoppedProcess stopped(daemon);
    const auto asked_at = Clock::now();
    auto save = window.ask("save_secure_token", {{"token", std::string(kTellTale) + "-queued"}});
    auto load = window.ask("load_secure_token");
    auto remove = window.ask("delete_secure_token");
    EXPECT_LT(Clock::now() - asked_at, 1s) << "a token command held the window's thread";
    EXPECT_FALSE(save->answer || load->answer || remove->answer);

    auto status = window.ask("get_connection_status");
    ASSERT_TRUE(status->answer) << "another command waited behind the token calls";
    EXPECT_TRUE(status->answer->ok) << status->answer->json;

    auto previous = asked_at;
    const std::array<std::pair<const char*, std::shared_ptr<Asked>>, 3> in_order{
        {{"save", save}, {"load", load}, {"delete", remove}}};
    for (const auto& [name, asked] : in_order) {
      const auto answer = WindowCommands::answer_within(asked, kAnswerBound);
      ASSERT_TRUE(answer) << name << " was not answered within the bound after the call before";
      EXPECT_FALSE(answer->ok) << name;
      EXPECT_EQ(answer->json, no_answer) << name;
      EXPECT_TRUE(asked->on_window_thread) << name << " was answered off the window's thread";
      EXPECT_GE(asked->answered_at, previous) << name << " was answered before the call before it";
      previous = asked->answered_at;
    }
  }
  // The queue goes on once the daemon does.
  auto save = window.ask("save_secure_token", {{"token", "after the queued stall"}});
  auto load = window.ask("load_secure_token");
  ASSERT_TRUE(WindowCommands::answer_within(load, kAnswerBound));
  EXPECT_EQ(save->answer->json, "true");
  EXPECT_EQ(load->answer->json, R"("after the queued stall")");
  EXPECT_EQ(store.remove(), true);
}

}  // namespace
}  // namespace commands::token_store
