#include "single_instance.hpp"

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stop_token>
#include <thread>

namespace shell::gtk {

namespace {

// How long a start waits for the running instance to answer.
constexpr std::chrono::seconds kAnswerBound{2};

// Cancels `cancellable` unless stopped within the bound. Registration is a blocking call, so the
// clock runs on a thread of its own.
std::jthread cancel_after_bound(GCancellable* cancellable) {
  return std::jthread([cancellable](const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    if (!stopped.wait_for(lock, stop, kAnswerBound, [] { return false; }) &&
        !stop.stop_requested()) {
      g_cancellable_cancel(cancellable);
    }
  });
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier) {
  if (!g_application_id_is_valid(identifier.c_str())) {
    std::cerr << "not looking for a running instance: " << identifier
              << " is not a valid application name\n";
    return;
  }
  application_.reset(g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(application_.get(), "activate", G_CALLBACK(&SingleInstance::on_activate_signal),
                   this);

  // A running instance that is stuck answers nothing: registration, which asks it for its
  // actions, would wait for the bus's own timeout.
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  GError* raw_error = nullptr;
  bool registered = false;
  {
    auto clock = cancel_after_bound(cancellable.get());
    registered = g_application_register(application_.get(), cancellable.get(), &raw_error) != 0;
  }
  GErrorPtr error(raw_error);
  if (!registered) {
    std::cerr << (g_cancellable_is_cancelled(cancellable.get())
                      ? "the running instance did not answer within " +
                            std::to_string(kAnswerBound.count()) + " s"
                      : "could not look for a running instance: " + std::string(error->message))
              << "; starting another one\n";
    g_signal_handlers_disconnect_by_data(application_.get(), this);
    application_.reset();
    return;
  }
  if (g_application_get_is_remote(application_.get())) {
    g_application_activate(application_.get());
    // The activation is sent without waiting for an answer; it must leave before the process.
    if (GDBusConnection* bus = g_application_get_dbus_connection(application_.get())) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    handed_over_ = true;
  }
}

SingleInstance::~SingleInstance() {
  if (application_) g_signal_handlers_disconnect_by_data(application_.get(), this);
}

void SingleInstance::on_activate_signal(GApplication* /*application*/, gpointer self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  if (instance.activate_) instance.activate_();
}

}  // namespace shell::gtk
