// The token store under a live process while the desktop's gnome-keyring ends and starts again,
// as after the daemon crashes or is updated.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "keyring.hpp"
#include "window_commands.hpp"

namespace commands::token_store {
namespace {

using namespace std::chrono_literals;
constexpr const char* kServiceName = "org.freedesktop.secrets";
// Beyond the store's own bound on one call, with room for a busy machine.
constexpr std::chrono::milliseconds kAnswerBound = 5s;

ObjectPtr<GDBusConnection> session_bus() {
  GError* raw = nullptr;
  ObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
  return bus;
}

// The PID of the Secret Service's owner on the bus, or 0 while there is none.
pid_t secret_service_pid() {
  auto bus = session_bus();
  GError* raw = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) return 0;
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return static_cast<pid_t>(pid);
}

template <class Check>
bool within(std::chrono::steady_clock::duration bound, Check check) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A gnome-keyring started again on the same keyring files, as the session starts it, and ended
// by its PID when the test ends.
class RestartedDaemon {
 public:
  RestartedDaemon() {
    const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock",
                          "--components=secrets", nullptr};
    int input = -1;
    GError* raw = nullptr;
    const bool spawned = g_spawn_async_with_pipes(
        nullptr, const_cast<char**>(argv), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, &pid_, &input, nullptr, nullptr, &raw);
    ErrorPtr error(raw);
    EXPECT_TRUE(spawned) << error->message;
    if (!spawned) return;
    // The login password, an empty one: the collection opens unlocked.
    EXPECT_EQ(write(input, "\n", 1), 1);
    close(input);
  }
  ~RestartedDaemon() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  RestartedDaemon(const RestartedDaemon&) = delete;
  RestartedDaemon& operator=(const RestartedDaemon&) = delete;

  pid_t pid() const { return pid_; }

 private:
  GPid pid_ = 0;
};

template <class Call>
void expect_bounded_error(const char* name, Call call) {
  const auto started = std::chrono::steady_clock::now();
  auto result = call();
  EXPECT_FALSE(result.has_value()) << name << " answered a value with no daemon";
  if (!result) {
    EXPECT_TRUE(result.error().starts_with(kPrefix)) << name << ": " << result.error();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, kAnswerBound) << name;
}

TEST(DaemonRestart, TheStoreWorksAgainWithoutARestartOfItsOwn) {
  EXPECT_EQ(saved("before the restart"), "before the restart");

  const pid_t first = secret_service_pid();
  ASSERT_GT(first, 1);
  ASSERT_EQ(kill(first, SIGTERM), 0);
  ASSERT_TRUE(within(10s, [] { return secret_service_pid() == 0; }));

  // With no daemon, each call says so within the bound, and the token never shows in a text.
  expect_bounded_error("save", [] { return store.save(kTellTale); });
  expect_bounded_error("load", [] { return store.load(); });
  expect_bounded_error("remove", [] { return store.remove(); });
  // The same through the commands, as the window runs them: each answers the page in time.
  WindowCommands window;
  for (auto [command, args] : {std::pair{"save_secure_token", shell::Json{{"token", kTellTale}}},
                               std::pair{"load_secure_token", shell::Json::object()},
                               std::pair{"delete_secure_token", shell::Json::object()}}) {
    const auto answer =
        WindowCommands::answer_within(window.ask(command, std::move(args)), kAnswerBound);
    ASSERT_TRUE(answer) << command << " was not answered within the bound";
    EXPECT_FALSE(answer->ok) << command;
    const auto text = shell::Json::parse(answer->json).get<std::string>();
    EXPECT_TRUE(text.starts_with(kPrefix)) << command << ": " << text;
    EXPECT_EQ(text.find(kTellTale), std::string::npos) << command << ": " << text;
  }

  RestartedDaemon second;
  ASSERT_TRUE(within(15s, [&second] { return secret_service_pid() == second.pid(); }));
  EXPECT_EQ(store.load().value_or(std::nullopt), "before the restart");
  EXPECT_EQ(saved("after the restart"), "after the restart");
  EXPECT_EQ(store.remove(), true);
  EXPECT_EQ(store.load(), std::nullopt);
  // The commands' thread reaches the new daemon too.
  auto save = window.ask("save_secure_token", {{"token", "through the commands"}});
  auto load = window.ask("load_secure_token");
  auto remove = window.ask("delete_secure_token");
  ASSERT_TRUE(WindowCommands::answer_within(remove, kAnswerBound));
  EXPECT_EQ(save->answer->json, "true");
  EXPECT_EQ(load->answer->json, R"("through the commands")");
  EXPECT_EQ(remove->answer->json, "true");
}

}  // namespace
}  // namespace commands::token_store
