// The token store against a real gnome-keyring whose login collection the test locks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "keyring.hpp"

namespace commands::token_store {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The exact text that load and remove must answer once the collection is locked; save is checked
// only for the prefix and for leaving the token out.
constexpr std::string_view kLocked =
    "Secret Service error: the collection holding the token is locked";

// ASSERTs here only return from this helper, so after a failure the test goes on against a
// collection that may still be open.
void lock_default_collection() {
  GError* raw = nullptr;
  ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  ASSERT_EQ(error, nullptr) << error->message;
  // A one-node list on the stack stands in for a GList of objects; the call's count must be 1, the
  // one collection passed.
  GList objects{.data = collection.get(), .next = nullptr, .prev = nullptr};
  ASSERT_EQ(secret_service_lock_sync(service(), &objects, nullptr, nullptr, &raw), 1);
  error.reset(raw);
  ASSERT_EQ(error, nullptr) << error->message;
}

TEST(LockedCollection, IsAnErrorAndKeepsTheEntry) {
  // The tell-tale part shows whether any error text below leaks the token.
  const std::string token = std::string(kTellTale) + "-locked";
  ASSERT_EQ(saved(token), token);
  lock_default_collection();

  EXPECT_EQ(store.load(), std::unexpected(std::string(kLocked)));
  EXPECT_EQ(store.remove(), std::unexpected(std::string(kLocked)));
  auto result = store.save(token);
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), StartsWith(kPrefix));
  EXPECT_THAT(result.error(), Not(HasSubstr(kTellTale)));

  // After all three calls failed, the one entry is still there and still locked: remove deleted
  // nothing and save added no second item.
  ItemListPtr items = token_entries();
  ASSERT_EQ(g_list_length(items.get()), 1u) << "nothing deleted";
  EXPECT_TRUE(secret_item_get_locked(SECRET_ITEM(items->data)));
}

}  // namespace
}  // namespace commands::token_store
