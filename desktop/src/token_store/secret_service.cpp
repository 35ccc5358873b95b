#include "token_store/secret_service.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "identity.hpp"
#include "token_store/libsecret_owned.hpp"
#include "token_store/secret_service_schema.hpp"

// The token lives in one item of the desktop's Secret Service, found by both attributes of our
// schema. Every operation is bounded in time, so that a page's call always ends, and none asks to
// unlock a collection: the prompt would wait for a person, and the calls after it behind them. A
// locked collection is reported instead.
namespace commands::token_store {

namespace {

constexpr std::string_view kErrorPrefix = "Secret Service error: ";
constexpr const char* kTarget = "ORVANE_VPN_SESSION_TOKEN";
constexpr const char* kUser = "vudoruruv";
constexpr const char* kLabel = "Orvane VPN session token";
constexpr std::string_view kLocked = "the collection holding the token is locked";
constexpr std::string_view kNotText = "the stored token is not valid UTF-8";
constexpr std::chrono::seconds kBound{3};
constexpr const char* kServiceName = "org.freedesktop.secrets";
// Where the service object keeps the owner of the service's name it was made with.
constexpr const char* kOwnerKey = "orvane-token-store-owner";

// A message larger than the bus accepts (32 MiB by default) makes the bus drop the connection,
// and the process's shared session-bus connection stays closed for good: every later call of the
// store, and of anything else on that bus, fails. No session token comes near this size.
constexpr std::size_t kMaxTokenBytes = std::size_t{1024} * 1024;

// Bounds the store calls of one operation. libsecret's synchronous calls wait 25 s for a stalled
// daemon and forever for a prompt, and they iterate a main context of their own, so a timeout
// source on the window's context would never run: a timer thread cancels them instead.
class Deadline {
 public:
  Deadline()
      : cancellable_(g_cancellable_new()),
        timer_([this](std::stop_token stop) { wait(std::move(stop)); }) {}

  GCancellable* cancellable() const { return cancellable_.get(); }
  bool passed() const { return g_cancellable_is_cancelled(cancellable_.get()); }

 private:
  void wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, stop, kBound, [&stop] { return stop.stop_requested(); })) {
      g_cancellable_cancel(cancellable_.get());
    }
  }

  ObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread timer_;  // declared last: stopped and joined before the members it uses go
};

std::unexpected<std::string> failure(std::string_view message) {
  std::string text(kErrorPrefix);
  text += message;
  return std::unexpected(std::move(text));
}

std::unexpected<std::string> failure(const Deadline& deadline, GError* error) {
  if (deadline.passed() && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return failure("no answer from the Secret Service within " + std::to_string(kBound.count()) +
                   " seconds");
  }
  if (error == nullptr) return failure("the request failed without a reason");
  // Errors relayed from the daemon carry a "GDBus.Error:<name>: " prefix meant for programs.
  g_dbus_error_strip_remote_error(error);
  return failure(error->message);
}

// Save answers false when the service took the write and turned it down for a reason of its own;
// it answers the error text when the service cannot be reached (no bus, no service, a closed
// connection, no answer in time), when the collection is locked (the same answer that load and
// remove give, so the page can ask for it to be unlocked), and for anything not listed here.
bool is_refusal(const GError* error) {
  if (error == nullptr) return true;  // answered "not stored" without a reason
  if (error->domain == SECRET_ERROR) {
    return error->code == SECRET_ERROR_NO_SUCH_OBJECT || error->code == SECRET_ERROR_ALREADY_EXISTS;
  }
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_FAILED:
      case G_DBUS_ERROR_NO_MEMORY:
      case G_DBUS_ERROR_ACCESS_DENIED:
      case G_DBUS_ERROR_AUTH_FAILED:
      case G_DBUS_ERROR_LIMITS_EXCEEDED:
      case G_DBUS_ERROR_INVALID_ARGS:
      case G_DBUS_ERROR_NOT_SUPPORTED:
        return true;
      default:
        return false;
    }
  }
  return false;
}

// The unique bus name of the daemon that holds the Secret Service's name now; empty while none
// does, or when the bus cannot tell.
std::string service_owner(const Deadline& deadline) {
  ObjectPtr<GDBusConnection> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), nullptr));
  if (!bus) return {};
  VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NONE, -1, deadline.cancellable(), nullptr));
  if (!reply) return {};
  const gchar* owner = nullptr;
  g_variant_get(reply.get(), "(&s)", &owner);
  return owner;
}

std::expected<ObjectPtr<SecretService>, std::string> get_service(const Deadline& deadline) {
  GError* raw = nullptr;
  ObjectPtr<SecretService> service(
      secret_service_get_sync(SECRET_SERVICE_NONE, deadline.cancellable(), &raw));
  ErrorPtr error(raw);
  if (error) return failure(deadline, error.get());
  return service;
}

// libsecret keeps one service object per process, with the session it opened on the daemon it
// first reached: once that daemon ends and another takes the name (after a crash or an update),
// every call through the old object fails. The object is dropped for a new one when the name has
// another owner than it was made with.
std::expected<ObjectPtr<SecretService>, std::string> open_service(const Deadline& deadline) {
  std::string owner = service_owner(deadline);
  auto service = get_service(deadline);
  if (!service) return service;
  const auto* made_with =
      static_cast<const char*>(g_object_get_data(G_OBJECT(service->get()), kOwnerKey));
  if (made_with != nullptr && owner == made_with) return service;
  if (made_with != nullptr) {
    service->reset();
    secret_service_disconnect();
    service = get_service(deadline);
    if (!service) return service;
  }
  g_object_set_data_full(G_OBJECT(service->get()), kOwnerKey, g_strdup(owner.c_str()), g_free);
  return service;
}

// Every matching item, in any collection, locked or not; never prompts to unlock.
std::expected<ItemListPtr, std::string> find_entries(const Deadline& deadline,
                                                     SecretSearchFlags extra) {
  auto service = open_service(deadline);
  if (!service) return std::unexpected(std::move(service.error()));
  AttributesPtr attributes(secret_attributes_build(&kTokenSchema, "target", kTarget, "user", kUser,
                                                   static_cast<const char*>(nullptr)));
  GError* raw = nullptr;
  ItemListPtr items(secret_service_search_sync(
      service->get(), &kTokenSchema, attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | extra), deadline.cancellable(), &raw));
  ErrorPtr error(raw);
  if (error) return failure(deadline, error.get());
  return items;
}

// Another program may have written the item: only UTF-8 text is a token, since the answer to the
// page is text. A NUL is a character like any other here, which g_utf8_validate_len would refuse.
bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at <= bytes.size();) {
    const auto end = std::min(bytes.find('\0', at), bytes.size());
    if (!g_utf8_validate_len(bytes.data() + at, end - at, nullptr)) return false;
    at = end + 1;
  }
  return true;
}

SecretItem* item_of(const GList* node) {
  return SECRET_ITEM(node->data);
}

}  // namespace

const SecretSchema kTokenSchema = {
    .name = orvane::identity::kIdentifier,
    .flags = SECRET_SCHEMA_NONE,
    .attributes = {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                   {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                   {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    .reserved = 0,
    .reserved1 = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .reserved4 = nullptr,
    .reserved5 = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};

std::expected<bool, std::string> SecretServiceStore::save(std::string_view token) {
  if (token.size() > kMaxTokenBytes) return false;
  Deadline deadline;
  // An explicit length keeps every byte, a NUL included; "" because an empty view may hold null.
  ValuePtr value(secret_value_new(token.empty() ? "" : token.data(),
                                  static_cast<gssize>(token.size()), "text/plain"));
  GError* raw = nullptr;
  // Both attributes match the item to replace, so no other item is ever overwritten.
  const bool stored = secret_password_store_binary_sync(
      &kTokenSchema, SECRET_COLLECTION_DEFAULT, kLabel, value.get(), deadline.cancellable(), &raw,
      "target", kTarget, "user", kUser, static_cast<const char*>(nullptr));
  ErrorPtr error(raw);
  if (stored) return true;
  if (is_refusal(error.get())) return false;
  return failure(deadline, error.get());
}

std::expected<std::optional<std::string>, std::string> SecretServiceStore::load() {
  Deadline deadline;
  // libsecret's lookup would prompt for a locked item and then answer "none" with no error.
  auto items = find_entries(deadline, SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::unexpected(std::move(items.error()));
  bool locked = false;
  for (const GList* node = items->get(); node != nullptr; node = node->next) {
    if (secret_item_get_locked(item_of(node))) {
      locked = true;
      continue;
    }
    ValuePtr value(secret_item_get_secret(item_of(node)));
    if (!value) return failure("the token's entry holds no secret");
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    const std::string_view token(bytes, length);
    if (!is_utf8(token)) return failure(kNotText);
    return std::string(token);
  }
  if (locked) return failure(kLocked);
  return std::nullopt;
}

std::expected<bool, std::string> SecretServiceStore::remove() {
  Deadline deadline;
  auto items = find_entries(deadline, SECRET_SEARCH_NONE);
  if (!items) return std::unexpected(std::move(items.error()));
  // A locked item cannot be deleted, and libsecret's clear skips it silently: refuse before
  // deleting anything, so the answer never claims the entry is gone while one remains.
  for (const GList* node = items->get(); node != nullptr; node = node->next) {
    if (secret_item_get_locked(item_of(node))) return failure(kLocked);
  }
  for (const GList* node = items->get(); node != nullptr; node = node->next) {
    GError* raw = nullptr;
    const bool deleted = secret_item_delete_sync(item_of(node), deadline.cancellable(), &raw);
    ErrorPtr error(raw);
    if (!deleted) return failure(deadline, error.get());
  }
  return true;
}

}  // namespace commands::token_store
