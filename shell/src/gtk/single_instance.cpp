#include "single_instance.hpp"

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stop_token>
#include <thread>

namespace shell::gtk {

namespace {

// The action a later start asks of the running instance, with its launcher's token and startup id
// under the names that the platform data of an application's activation gives them.
constexpr const char* kPresentAction = "present-window";
constexpr const char* kTokenKey = "activation-token";
constexpr const char* kStartupIdKey = "desktop-startup-id";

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

std::string environment_text(const char* name) {
  const char* value = g_getenv(name);
  return value != nullptr && g_utf8_validate(value, -1, nullptr) ? value : "";
}

GVariant* to_variant(const Activation& activation) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (!activation.token.empty()) {
    g_variant_builder_add(&builder, "{sv}", kTokenKey,
                          g_variant_new_string(activation.token.c_str()));
  }
  if (!activation.startup_id.empty()) {
    g_variant_builder_add(&builder, "{sv}", kStartupIdKey,
                          g_variant_new_string(activation.startup_id.c_str()));
  }
  return g_variant_builder_end(&builder);
}

Activation from_variant(GVariant* data) {
  Activation activation;
  const char* text = nullptr;
  if (g_variant_lookup(data, kTokenKey, "&s", &text) != 0) activation.token = text;
  if (g_variant_lookup(data, kStartupIdKey, "&s", &text) != 0) activation.startup_id = text;
  return activation;
}

}  // namespace

Activation Activation::of_this_start() {
  return {.token = environment_text("XDG_ACTIVATION_TOKEN"),
          .startup_id = environment_text("DESKTOP_STARTUP_ID")};
}

SingleInstance::SingleInstance(const std::string& identifier, const Activation& this_start) {
  if (!g_application_id_is_valid(identifier.c_str())) {
    std::cerr << "not looking for a running instance: " << identifier
              << " is not a valid application name\n";
    return;
  }
  application_.reset(g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(application_.get(), "activate", G_CALLBACK(&SingleInstance::on_activate_signal),
                   this);
  GObjectPtr<GSimpleAction> present(g_simple_action_new(kPresentAction, G_VARIANT_TYPE_VARDICT));
  g_signal_connect(present.get(), "activate", G_CALLBACK(&SingleInstance::on_present_action), this);
  g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(present.get()));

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
    g_action_group_activate_action(G_ACTION_GROUP(application_.get()), kPresentAction,
                                   to_variant(this_start));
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

// An activation from elsewhere (a launcher speaking to the bus) brings no token.
void SingleInstance::on_activate_signal(GApplication* /*application*/, gpointer self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  if (instance.activate_) instance.activate_(Activation{});
}

void SingleInstance::on_present_action(GSimpleAction* /*action*/, GVariant* parameter,
                                       gpointer self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  if (instance.activate_) instance.activate_(from_variant(parameter));
}

}  // namespace shell::gtk
