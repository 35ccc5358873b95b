// What the tests of the token store against a real keyring share: the store, the keyring's own
// view of the token's entries, and a save followed by a load. Each suite needs an environment of
// its own (scripts/with-keyring), so each is a file and a process of its own.
#pragma once

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <string>
#include <string_view>

#include "token_store/libsecret_owned.hpp"
#include "token_store/secret_service.hpp"
#include "token_store/secret_service_schema.hpp"

namespace commands::token_store {

inline constexpr std::string_view kPrefix = "Secret Service error: ";
// Shows whether a token leaks into an error text.
inline constexpr std::string_view kTellTale = "tell-tale-Zq81";

// The store holds no state of its own: one serves every test.
inline SecretServiceStore store;

inline SecretService* service() {
  GError* raw = nullptr;
  // The shared instance: released at exit by libsecret itself.
  ObjectPtr<SecretService> held(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
  return SECRET_SERVICE(held.get());
}

inline ItemListPtr entries(const char* target, const char* user) {
  AttributesPtr attributes(secret_attributes_build(&kTokenSchema, "target", target, "user", user,
                                                   static_cast<const char*>(nullptr)));
  GError* raw = nullptr;
  ItemListPtr items(secret_service_search_sync(service(), &kTokenSchema, attributes.get(),
                                               SECRET_SEARCH_ALL, nullptr, &raw));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
  return items;
}

inline ItemListPtr token_entries() {
  return entries("ORVANE_VPN_SESSION_TOKEN", "vudoruruv");
}

inline std::string saved(std::string_view token) {
  auto result = store.save(token);
  EXPECT_TRUE(result.has_value() && *result) << (result ? "refused" : result.error());
  auto loaded = store.load();
  if (!loaded) return "load failed: " + loaded.error();
  return loaded->value_or("load found nothing");
}

}  // namespace commands::token_store
