#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "gobject.hpp"

namespace shell::gtk {

// No message to the tray is larger: a desktop's bus may take no more than dbus-daemon's own
// default of 32 MiB, and a bus drops a connection that sends more than it takes.
inline constexpr std::size_t kMaxTrayMessage = std::size_t{1024} * 1024;

// One tray icon's place on the session bus: a connection of its own under the bus name `name`,
// registered with the desktop's StatusNotifierWatcher whenever one appears (at start, or after
// the panel restarts) and, a few times, when the watcher drops it while it is still here. Losing
// the connection (a bus that restarts, or one that drops it) never ends the process, as the shared
// session connection's would: it connects again a moment later, for as long as this lives. When
// this goes, so do the name and the connection, so the watcher and the hosts drop the icon; a
// registration still on its way is answered first, so the watcher never lists a name that has
// already left.
class TrayBus {
 public:
  // `connected` runs with each new connection, before the name is taken; `lost` when it goes.
  // Neither runs after this goes.
  TrayBus(std::string name, std::function<void(GDBusConnection*)> connected,
          std::function<void()> lost);
  TrayBus(const TrayBus&) = delete;
  TrayBus& operator=(const TrayBus&) = delete;
  ~TrayBus();

  // Why there is no session bus to connect to, or nothing.
  static std::expected<void, std::string> available();

  // The unique name of the watcher the item is registered with, or empty while there is none.
  std::string_view watcher() const;

 private:
  struct Session;

  void connect();
  static void on_connected(GObject* source, GAsyncResult* result, gpointer self);
  static void on_closed(GDBusConnection* bus, gboolean remote, GError* error, gpointer self);
  static gboolean on_retry(gpointer self);

  std::string name_;
  std::function<void(GDBusConnection*)> connected_;
  std::function<void()> lost_;
  GObjectPtr<GCancellable> cancellable_;
  std::shared_ptr<Session> session_;
  guint retry_ = 0;
};

}  // namespace shell::gtk
