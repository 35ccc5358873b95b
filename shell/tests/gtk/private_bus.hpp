#pragma once

// A private session bus for one test (GLib's GTestDBus runs a dbus-daemon of its own), with a
// GDBus client on it, and waits that run the main context until what they wait for holds.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "gtk/gobject.hpp"

namespace shell::gtk {

// Runs the default main context until `done` holds or `seconds` pass; answers whether it held.
inline bool until(const std::function<bool()>& done, guint seconds = 10) {
  bool late = false;
  const guint timer = g_timeout_add_seconds(
      seconds,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(timer);
  return done();
}

// A connection of its own to the bus at `address`.
inline GObjectPtr<GDBusConnection> connect_to(const char* address) {
  return GObjectPtr<GDBusConnection>(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

// A call's reply, or its error's text ("org.freedesktop.DBus.Error.X: message").
using CallResult = std::expected<GVariantPtr, std::string>;

// Calls without blocking the main context: the object called may be served in this process.
inline CallResult call(GDBusConnection* client, const std::string& destination, const char* path,
                       const char* interface, const char* method, GVariant* parameters = nullptr) {
  std::optional<CallResult> result;
  g_dbus_connection_call(
      client, destination.c_str(), path, interface, method, parameters, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* done, gpointer out) {
        GError* raw_error = nullptr;
        GVariantPtr reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), done, &raw_error));
        const GErrorPtr error(raw_error);
        auto& answer = *static_cast<std::optional<CallResult>*>(out);
        if (reply) {
          answer = std::move(reply);
        } else {
          GCharPtr remote(g_dbus_error_get_remote_error(error.get()));
          g_dbus_error_strip_remote_error(error.get());
          answer = std::unexpected(std::string(remote ? remote.get() : "") + ": " + error->message);
        }
      },
      &result);
  until([&] { return result.has_value(); });
  return std::move(*result);
}

// One test's bus, up from set-up to tear-down, with the test's own client on it.
class PrivateBusTest : public ::testing::Test {
 protected:
  void SetUp() override { start_bus(); }
  void TearDown() override {
    client.reset();
    g_test_dbus_down(bus_.get());
  }

  // Stops the bus, dropping every connection to it, and starts another at a new address.
  void restart_bus() {
    client.reset();
    g_test_dbus_down(bus_.get());
    start_bus();
  }

  const char* address() const { return g_test_dbus_get_bus_address(bus_.get()); }

  GObjectPtr<GDBusConnection> client;

 private:
  void start_bus() {
    bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    g_test_dbus_up(bus_.get());
    client = connect_to(g_test_dbus_get_bus_address(bus_.get()));
    ASSERT_TRUE(client);
  }

  GObjectPtr<GTestDBus> bus_;
};

}  // namespace shell::gtk
