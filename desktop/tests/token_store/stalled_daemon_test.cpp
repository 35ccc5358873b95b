// The token store against a real gnome-keyring that the test stops (SIGSTOP) and lets go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "keyring.hpp"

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

}  // namespace
}  // namespace commands::token_store
