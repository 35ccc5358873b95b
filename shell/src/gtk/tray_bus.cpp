#include "tray_bus.hpp"

#include <memory>
#include <utility>

namespace shell::gtk {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// How long a lost connection waits before it connects again.
constexpr guint kRetrySeconds = 2;
// A stalled watcher holds nothing: the registration is not waited for, only its answer is, by
// a closing icon, this long at most (the bus's own reply timeout). A busy watcher may answer late
// and still take the registration after the icon gave its name back: Xfce's panel then watches a
// name that is already gone and lists the icon for good, so the name is kept until the answer.
constexpr int kWatcherTimeoutMs = 25000;
// A watcher may take its name before it answers on it: a refused registration is sent again, a
// second later, a few times.
constexpr int kRegisterAttempts = 5;

std::expected<std::string, std::string> session_address() {
  GError* raw_error = nullptr;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!address) {
    return std::unexpected(std::string("the desktop has no tray: no session bus (") +
                           error->message + ")");
  }
  return std::string(address.get());
}

}  // namespace

// One connection's life: GLib's callbacks hold it, so it outlives the TrayBus while a
// registration is on its way.
struct TrayBus::Session {
  GObjectPtr<GDBusConnection> bus;
  std::string name;
  gulong closed_handler = 0;
  guint name_id = 0;
  guint watch_id = 0;
  guint dropped_id = 0;
  std::string watcher;  // the watcher's unique name, while there is one
  int attempts = 0;
  int pending = 0;
  bool closing = false;

  // A copy of the handle for GLib to hold, and its release.
  static gpointer hold(const std::shared_ptr<Session>& session) {
    return hand_over(std::make_unique<std::shared_ptr<Session>>(session));
  }
  static void release(gpointer held) { take_back<std::shared_ptr<Session>>(held).reset(); }
  static Session& of(gpointer held) { return **static_cast<std::shared_ptr<Session>*>(held); }

  static void on_name_acquired(GDBusConnection* bus, const gchar* /*name*/, gpointer held) {
    Session& session = of(held);
    if (session.watch_id != 0 || session.closing) return;
    const auto& shared = *static_cast<std::shared_ptr<Session>*>(held);
    session.dropped_id = g_dbus_connection_signal_subscribe(
        bus, nullptr, kWatcher, "StatusNotifierItemUnregistered", kWatcherPath,
        session.name.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_dropped, hold(shared),
        &Session::release);
    session.watch_id = g_bus_watch_name_on_connection(
        bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE, &Session::on_watcher,
        &Session::on_watcher_gone, hold(shared), &Session::release);
  }

  // A watcher may drop an item that is still here (GNOME's AppIndicator extension does when its
  // proxy loses a race while it starts): the icon registers again, as after a refusal.
  static void on_dropped(GDBusConnection* /*bus*/, const gchar* sender, const gchar* /*path*/,
                         const gchar* /*interface*/, const gchar* /*signal*/,
                         GVariant* /*parameters*/, gpointer held) {
    const Session& session = of(held);
    if (session.closing || session.watcher != sender || session.attempts >= kRegisterAttempts) {
      return;
    }
    g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, 1, &Session::on_retry_register,
                               hold(*static_cast<std::shared_ptr<Session>*>(held)),
                               &Session::release);
  }

  static void on_watcher(GDBusConnection* /*bus*/, const gchar* /*name*/, const gchar* owner,
                         gpointer held) {
    Session& session = of(held);
    session.watcher = owner;
    session.attempts = 0;
    register_item(*static_cast<std::shared_ptr<Session>*>(held));
  }

  static void on_watcher_gone(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer held) {
    of(held).watcher.clear();
  }

  static void register_item(const std::shared_ptr<Session>& session) {
    if (session->closing || session->watcher.empty()) return;
    ++session->pending;
    ++session->attempts;
    g_dbus_connection_call(
        session->bus.get(), session->watcher.c_str(), kWatcherPath, kWatcher,
        "RegisterStatusNotifierItem", g_variant_new("(s)", session->name.c_str()), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, nullptr, &Session::on_registered, hold(session));
  }

  static gboolean on_retry_register(gpointer held) {
    register_item(*static_cast<std::shared_ptr<Session>*>(held));
    return G_SOURCE_REMOVE;
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer held) {
    GError* raw_error = nullptr;
    const GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    Session& session = of(held);
    --session.pending;
    if (session.closing && session.pending == 0) {
      session.finish();
    } else if (error && session.attempts < kRegisterAttempts) {
      g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, 1, &Session::on_retry_register,
                                 hold(*static_cast<std::shared_ptr<Session>*>(held)),
                                 &Session::release);
    }
    release(held);
  }

  // Gives the name back and leaves the bus.
  void finish() {
    if (watch_id != 0) g_bus_unwatch_name(watch_id);
    if (name_id != 0) g_bus_unown_name(name_id);
    watch_id = name_id = 0;
    if (!bus) return;
    if (dropped_id != 0) g_dbus_connection_signal_unsubscribe(bus.get(), dropped_id);
    dropped_id = 0;
    if (closed_handler != 0) g_signal_handler_disconnect(bus.get(), closed_handler);
    closed_handler = 0;
    g_dbus_connection_close(bus.get(), nullptr, nullptr, nullptr);
  }
};

TrayBus::TrayBus(std::string name, std::function<void(GDBusConnection*)> connected,
                 std::function<void()> lost)
    : name_(std::move(name)), connected_(std::move(connected)), lost_(std::move(lost)) {
  connect();
}

TrayBus::~TrayBus() {
  if (retry_ != 0) g_source_remove(retry_);
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (!session_) return;
  if (session_->closed_handler != 0) {
    g_signal_handler_disconnect(session_->bus.get(), session_->closed_handler);
    session_->closed_handler = 0;
  }
  session_->closing = true;
  if (session_->pending == 0) session_->finish();
}

std::expected<void, std::string> TrayBus::available() {
  auto address = session_address();
  if (!address) return std::unexpected(std::move(address.error()));
  return {};
}

std::string_view TrayBus::watcher() const {
  return session_ ? std::string_view(session_->watcher) : std::string_view();
}

void TrayBus::connect() {
  auto address = session_address();
  if (!address) {
    retry_ = g_timeout_add_seconds(kRetrySeconds, &TrayBus::on_retry, this);
    return;
  }
  cancellable_.reset(g_cancellable_new());
  g_dbus_connection_new_for_address(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable_.get(), &TrayBus::on_connected, this);
}

void TrayBus::on_connected(GObject* /*source*/, GAsyncResult* result, gpointer self) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_finish(result, &raw_error));
  GErrorPtr error(raw_error);
  // Cancelled only as the icon goes: `self` is gone too.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto& tray_bus = *static_cast<TrayBus*>(self);
  tray_bus.cancellable_.reset();
  if (!bus) {
    tray_bus.retry_ = g_timeout_add_seconds(kRetrySeconds, &TrayBus::on_retry, self);
    return;
  }
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  auto session = std::make_shared<Session>();
  session->name = tray_bus.name_;
  session->closed_handler =
      g_signal_connect(bus.get(), "closed", G_CALLBACK(&TrayBus::on_closed), self);
  session->bus = std::move(bus);
  tray_bus.session_ = session;
  tray_bus.connected_(session->bus.get());
  session->name_id = g_bus_own_name_on_connection(
      session->bus.get(), session->name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      &Session::on_name_acquired, nullptr, Session::hold(session), &Session::release);
}

void TrayBus::on_closed(GDBusConnection* /*bus*/, gboolean /*remote*/, GError* /*error*/,
                        gpointer self) {
  auto& tray_bus = *static_cast<TrayBus*>(self);
  tray_bus.lost_();
  auto session = std::exchange(tray_bus.session_, nullptr);
  session->closing = true;
  session->finish();
  tray_bus.retry_ = g_timeout_add_seconds(kRetrySeconds, &TrayBus::on_retry, self);
}

gboolean TrayBus::on_retry(gpointer self) {
  auto& tray_bus = *static_cast<TrayBus*>(self);
  tray_bus.retry_ = 0;
  tray_bus.connect();
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
