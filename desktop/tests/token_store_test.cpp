// Runs against a real gnome-keyring on a private bus (scripts/with-keyring). Each suite needs its
// own environment and so its own process: ctest selects one suite per run with --gtest_filter.
//   TokenStore          an open login collection
//   LockedCollection    the same, locked by the test
//   StalledDaemon       the same, with the daemon stopped by the test
//   NoSecretService     a bus with no Secret Service on it (with-keyring --bus-only)
#include "token_store/token_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>

#include <array>
#include <memory>
#include <string>

#include "token_store/secret_service_schema.hpp"

namespace commands::token_store {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::string_view kPrefix = "Secret Service error: ";
constexpr std::string_view kLocked =
    "Secret Service error: the collection holding the token is locked";
constexpr std::string_view kNoAnswer =
    "Secret Service error: no answer from the Secret Service within 3 seconds";
constexpr std::size_t kMaxTokenBytes = 1024 * 1024;
// Shows whether a token leaks into an error text.
constexpr std::string_view kTellTale = "tell-tale-Zq81";

template <auto release>
struct Releaser {
  template <class T>
  void operator()(T* handle) const {
    release(handle);
  }
};
struct ItemListReleaser {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ErrorPtr = std::unique_ptr<GError, Releaser<g_error_free>>;
using ObjectPtr = std::unique_ptr<void, Releaser<g_object_unref>>;
using ItemListPtr = std::unique_ptr<GList, ItemListReleaser>;
using AttributesPtr = std::unique_ptr<GHashTable, Releaser<g_hash_table_unref>>;
using TextPtr = std::unique_ptr<gchar, Releaser<g_free>>;
using VariantPtr = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;

SecretService* service() {
  GError* raw = nullptr;
  // The shared instance: released at exit by libsecret itself.
  ObjectPtr held(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
  return SECRET_SERVICE(held.get());
}

ItemListPtr entries(const char* target, const char* user) {
  AttributesPtr attributes(secret_attributes_build(&kTokenSchema, "target", target, "user", user,
                                                   static_cast<const char*>(nullptr)));
  GError* raw = nullptr;
  ItemListPtr items(secret_service_search_sync(service(), &kTokenSchema, attributes.get(),
                                               SECRET_SEARCH_ALL, nullptr, &raw));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
  return items;
}

ItemListPtr token_entries() {
  return entries("ORVANE_VPN_SESSION_TOKEN", "vudoruruv");
}

void store_foreign(const char* target, const char* user, const char* secret) {
  GError* raw = nullptr;
  EXPECT_TRUE(secret_password_store_sync(&kTokenSchema, SECRET_COLLECTION_DEFAULT, "foreign",
                                         secret, nullptr, &raw, "target", target, "user", user,
                                         static_cast<const char*>(nullptr)));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
}

std::string saved(std::string_view token) {
  auto result = save(token);
  EXPECT_TRUE(result.has_value() && *result) << (result ? "refused" : result.error());
  auto loaded = load();
  if (!loaded) return "load failed: " + loaded.error();
  return loaded->value_or("load found nothing");
}

// U+0000 onwards, surrogates left out, as UTF-8, to at least `size` bytes.
std::string all_characters(std::size_t size) {
  std::string text;
  for (gunichar c = 0; text.size() < size; c = (c + 1) % 0x20000) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::array<gchar, 6> buffer{};
    text.append(buffer.data(), static_cast<std::size_t>(g_unichar_to_utf8(c, buffer.data())));
  }
  return text;
}

TEST(TokenStore, KeepsEveryByteOfTheToken) {
  struct Case {
    const char* what;
    std::string token;
  };
  const Case cases[] = {
      {"empty", ""},
      {"NUL inside", std::string("ab\0cd", 5)},
      {"NUL only", std::string(1, '\0')},
      {"non-ASCII", "Zürich \u6771\u4eac \U0001F510"},
      {"quotes, backslashes, blanks", " \"a\\b\"\t\n "},
      {"100 KB of every character of the first two planes", all_characters(100 * 1024)},
      {"the largest accepted", std::string(kMaxTokenBytes, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(saved(c.token) == c.token) << c.what;  // no dump of 100 KB on a mismatch
  }
  EXPECT_EQ(saved(std::string_view()), "") << "an empty view with no data";
}

TEST(TokenStore, SaveReplacesTheOneEntry) {
  EXPECT_EQ(saved("first"), "first");
  EXPECT_EQ(saved("second"), "second");

  ItemListPtr items = token_entries();
  ASSERT_EQ(g_list_length(items.get()), 1u);
  auto* item = SECRET_ITEM(items->data);
  TextPtr label(secret_item_get_label(item));
  EXPECT_STREQ(label.get(), "Orvane VPN session token");
  EXPECT_THAT(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)),
              StartsWith("/org/freedesktop/secrets/collection/login/"))
      << "the default collection";
}

TEST(TokenStore, LoadAndRemoveWithNoEntry) {
  ASSERT_EQ(remove(), true);
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(remove(), true);
}

TEST(TokenStore, RemoveDeletesTheEntry) {
  ASSERT_EQ(saved("to be removed"), "to be removed");
  EXPECT_EQ(remove(), true);
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(g_list_length(token_entries().get()), 0u);
}

// A search or clear by one attribute would take these as well.
TEST(TokenStore, LeavesEntriesThatShareOneAttribute) {
  store_foreign("ORVANE_VPN_SESSION_TOKEN", "someone-else", "theirs-1");
  store_foreign("ANOTHER_TARGET", "vudoruruv", "theirs-2");
  ASSERT_EQ(remove(), true);
  EXPECT_EQ(load(), std::nullopt);

  EXPECT_EQ(saved("ours"), "ours");
  EXPECT_EQ(remove(), true);

  EXPECT_EQ(g_list_length(entries("ORVANE_VPN_SESSION_TOKEN", "someone-else").get()), 1u);
  EXPECT_EQ(g_list_length(entries("ANOTHER_TARGET", "vudoruruv").get()), 1u);
}

// Another program can write the item; what is not UTF-8 has no text form for the page.
TEST(TokenStore, AStoredTokenThatIsNotUtf8IsAnError) {
  for (const std::string& bytes :
       {std::string("ab\xff"), std::string("\xc3"), std::string("a\0\xed\xa0\x80", 5)}) {
    GError* raw = nullptr;
    std::unique_ptr<SecretValue, Releaser<secret_value_unref>> value(
        secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain"));
    EXPECT_TRUE(secret_password_store_binary_sync(
        &kTokenSchema, SECRET_COLLECTION_DEFAULT, "planted", value.get(), nullptr, &raw, "target",
        "ORVANE_VPN_SESSION_TOKEN", "user", "vudoruruv", static_cast<const char*>(nullptr)));
    ErrorPtr error(raw);
    EXPECT_EQ(error, nullptr) << error->message;
    EXPECT_EQ(load(),
              std::unexpected(std::string(kPrefix) + "the stored token is not valid UTF-8"));
  }
  EXPECT_EQ(remove(), true);
}

// Past the bus's message limit the bus drops the connection, and the process's session bus would
// stay closed for good; the store refuses such a token instead and keeps working.
TEST(TokenStore, RefusesATokenTooLargeForTheBus) {
  for (std::size_t size : {kMaxTokenBytes + 1, std::size_t{40} << 20}) {
    EXPECT_EQ(save(std::string(size, 'x')), false) << size;
  }
  EXPECT_EQ(saved("still working"), "still working");
}

void lock_default_collection() {
  GError* raw = nullptr;
  ObjectPtr collection(secret_collection_for_alias_sync(service(), SECRET_COLLECTION_DEFAULT,
                                                        SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  ASSERT_EQ(error, nullptr) << error->message;
  GList objects{.data = collection.get(), .next = nullptr, .prev = nullptr};
  ASSERT_EQ(secret_service_lock_sync(service(), &objects, nullptr, nullptr, &raw), 1);
  error.reset(raw);
  ASSERT_EQ(error, nullptr) << error->message;
}

TEST(LockedCollection, IsAnErrorAndKeepsTheEntry) {
  const std::string token = std::string(kTellTale) + "-locked";
  ASSERT_EQ(saved(token), token);
  lock_default_collection();

  EXPECT_EQ(load(), std::unexpected(std::string(kLocked)));
  EXPECT_EQ(remove(), std::unexpected(std::string(kLocked)));
  auto result = save(token);
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), StartsWith(kPrefix));
  EXPECT_THAT(result.error(), Not(HasSubstr(kTellTale)));

  ItemListPtr items = token_entries();
  ASSERT_EQ(g_list_length(items.get()), 1u) << "nothing deleted";
  EXPECT_TRUE(secret_item_get_locked(SECRET_ITEM(items->data)));
}

pid_t secret_service_pid() {
  GError* raw = nullptr;
  ObjectPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  ErrorPtr error(raw);
  if (error) {
    ADD_FAILURE() << error->message;
    return 0;
  }
  VariantPtr reply(g_dbus_connection_call_sync(
      G_DBUS_CONNECTION(bus.get()), "org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus", "GetConnectionUnixProcessID",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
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
    EXPECT_EQ(save(token), std::unexpected(std::string(kNoAnswer)));
    EXPECT_EQ(load(), std::unexpected(std::string(kNoAnswer)));
    EXPECT_EQ(remove(), std::unexpected(std::string(kNoAnswer)));
  }
  EXPECT_EQ(saved("after the stall"), "after the stall");
  EXPECT_EQ(remove(), true);
}

template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  if (result) ADD_FAILURE() << "answered a value instead of an error";
  return result ? std::string() : result.error();
}

TEST(NoSecretService, EveryCallSaysSoAtOnce) {
  // The bus's own answer, not the bound running out; the token is nowhere in it.
  const std::string expected =
      "Secret Service error: The name org.freedesktop.secrets was not provided by any .service "
      "files";
  for (const std::string& error :
       {error_of(save(kTellTale)), error_of(load()), error_of(remove())}) {
    EXPECT_EQ(error, expected);
  }
}

}  // namespace
}  // namespace commands::token_store
