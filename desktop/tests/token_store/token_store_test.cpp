// The token store against an open login collection of a real gnome-keyring on a private bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "keyring.hpp"

namespace commands::token_store {
namespace {

using testing::StartsWith;

constexpr std::size_t kMaxTokenBytes = 1024 * 1024;
using TextPtr = shell::Owned<gchar*, g_free>;

void store_foreign(const char* target, const char* user, const char* secret) {
  GError* raw = nullptr;
  EXPECT_TRUE(secret_password_store_sync(&kTokenSchema, SECRET_COLLECTION_DEFAULT, "foreign",
                                         secret, nullptr, &raw, "target", target, "user", user,
                                         static_cast<const char*>(nullptr)));
  ErrorPtr error(raw);
  EXPECT_EQ(error, nullptr) << error->message;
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
  ASSERT_EQ(store.remove(), true);
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_EQ(store.remove(), true);
}

TEST(TokenStore, RemoveDeletesTheEntry) {
  ASSERT_EQ(saved("to be removed"), "to be removed");
  EXPECT_EQ(store.remove(), true);
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_EQ(g_list_length(token_entries().get()), 0u);
}

// A search or clear by one attribute would take these as well.
TEST(TokenStore, LeavesEntriesThatShareOneAttribute) {
  store_foreign("ORVANE_VPN_SESSION_TOKEN", "someone-else", "theirs-1");
  store_foreign("ANOTHER_TARGET", "vudoruruv", "theirs-2");
  ASSERT_EQ(store.remove(), true);
  EXPECT_EQ(store.load(), std::nullopt);

  EXPECT_EQ(saved("ours"), "ours");
  EXPECT_EQ(store.remove(), true);

  EXPECT_EQ(g_list_length(entries("ORVANE_VPN_SESSION_TOKEN", "someone-else").get()), 1u);
  EXPECT_EQ(g_list_length(entries("ANOTHER_TARGET", "vudoruruv").get()), 1u);
}

// Another program can write the item; what is not UTF-8 has no text form for the page.
TEST(TokenStore, AStoredTokenThatIsNotUtf8IsAnError) {
  for (const std::string& bytes :
       {std::string("ab\xff"), std::string("\xc3"), std::string("a\0\xed\xa0\x80", 5)}) {
    GError* raw = nullptr;
    ValuePtr value(secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain"));
    EXPECT_TRUE(secret_password_store_binary_sync(
        &kTokenSchema, SECRET_COLLECTION_DEFAULT, "planted", value.get(), nullptr, &raw, "target",
        "ORVANE_VPN_SESSION_TOKEN", "user", "vudoruruv", static_cast<const char*>(nullptr)));
    ErrorPtr error(raw);
    EXPECT_EQ(error, nullptr) << error->message;
    EXPECT_EQ(store.load(),
              std::unexpected(std::string(kPrefix) + "the stored token is not valid UTF-8"));
  }
  EXPECT_EQ(store.remove(), true);
}

// Past the bus's message limit the bus drops the connection, and the process's session bus would
// stay closed for good; the store refuses such a token instead and keeps working.
TEST(TokenStore, RefusesATokenTooLargeForTheBus) {
  for (std::size_t size : {kMaxTokenBytes + 1, std::size_t{40} << 20}) {
    EXPECT_EQ(store.save(std::string(size, 'x')), false) << size;
  }
  EXPECT_EQ(saved("still working"), "still working");
}

}  // namespace
}  // namespace commands::token_store
