// The Windows token store against the real credential manager (Wine's, in the test run).
#include <windows.h>
// wincred.h needs the base Windows types in front of it.
#include <gtest/gtest.h>
#include <wincred.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "shell/owned.hpp"
#include "token_store/windows.hpp"

namespace {

using namespace std::string_literals;
using commands::token_store::CredentialManagerStore;

// The credential name that the tests read and write directly, to check what the store left in the
// credential manager.
constexpr wchar_t kTarget[] = L"ORVANE_VPN_SESSION_TOKEN";

using CredentialPtr = shell::Owned<CREDENTIALW*, CredFree>;

// Null whenever CredReadW fails, an absent entry included; otherwise the CredentialPtr frees the
// result with CredFree.
CredentialPtr read_entry() {
  CREDENTIALW* found = nullptr;
  if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &found)) return nullptr;
  return CredentialPtr(found);
}

// Writes the entry as another program could have left it.
void write_raw_entry(std::vector<BYTE> secret) {
  // A local copy, because TargetName takes a non-const wide string.
  std::wstring target(kTarget);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  // The bytes go in as given, with no conversion, so the tests can plant blobs that the store
  // itself never writes.
  credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
  credential.CredentialBlob = secret.data();
  ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
}

// The store's error text for `code`, built from the system's message read through the ANSI entry
// point (English under LC_ALL=C), independently of the store's own conversion and trimming.
std::string locker_error(DWORD code) {
  char buffer[1024] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, sizeof buffer, nullptr);
  std::string message(buffer, length);
  // System messages end in a line break; trailing blanks are trimmed so the text can sit inside
  // the store's error line.
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
    message.pop_back();
  }
  EXPECT_FALSE(message.empty()) << "no system message for " << code;
  // For example, ERROR_INVALID_DATA gives "Windows Credential Locker error: <message> (os error
  // 13)".
  return "Windows Credential Locker error: " + message + " (os error " + std::to_string(code) + ")";
}

class WindowsTokenStore : public testing::Test {
 protected:
  // Every test starts and ends with no entry; the delete's failure when nothing is there is
  // ignored.
  void SetUp() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }
  void TearDown() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }

  // What load answered, in one comparable and printable text.
  std::string loaded() {
    // Folds the expected, optional result into one string, so a mismatch prints what load actually
    // answered.
    auto token = store.load();
    if (!token) return "error: " + token.error();
    if (!*token) return "no token";
    return "token: " + **token;
  }

  CredentialManagerStore store;
};

TEST_F(WindowsTokenStore, RoundTripsTokensAsUtf16WithoutTerminator) {
  struct Case {
    std::string name;
    std::string token;
    std::u16string secret;
  };
  // The secrets are UTF-16 with no terminator; the s literals keep the embedded NUL, and the emoji
  // is two UTF-16 units against four UTF-8 bytes.
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"plain", "eyJhbGciOi.J9.sig", u"eyJhbGciOi.J9.sig"},
      {"nul inside", "before\0after"s, u"before\0after"s},
      {"quoting characters", "a b\tc\"d\\e", u"a b\tc\"d\\e"},
      {"non-ASCII", "Grüße ключ 令牌 🔐", u"Grüße ключ 令牌 🔐"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(store.save(c.token), true);

    auto entry = read_entry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(std::wstring(entry->UserName), L"vudoruruv");
    EXPECT_EQ(entry->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    // Half the blob size in UTF-16 units; the next check fails on an odd size, which halving would
    // hide. For "plain", 17 units come from 34 bytes.
    std::u16string stored(entry->CredentialBlobSize / 2, u'\0');
    ASSERT_EQ(entry->CredentialBlobSize, stored.size() * 2);
    // The copy runs only when there is at least one unit.
    if (!stored.empty()) std::memcpy(stored.data(), entry->CredentialBlob, stored.size() * 2);
    EXPECT_EQ(stored, c.secret);

    EXPECT_EQ(loaded(), "token: " + c.token);
  }
}

TEST_F(WindowsTokenStore, SecondSaveReplacesTheEntry) {
  // The first token is longer, so a second save that kept old bytes past the new length would show
  // in the load.
  ASSERT_EQ(store.save("first token, the longer one"), true);
  ASSERT_EQ(store.save("second"), true);
  EXPECT_EQ(loaded(), "token: second");
}

TEST_F(WindowsTokenStore, NoEntryLoadsNothingAndDeletesCleanly) {
  EXPECT_EQ(loaded(), "no token");
  EXPECT_EQ(store.remove(), true);

  ASSERT_EQ(store.save("short-lived"), true);
  EXPECT_EQ(store.remove(), true);
  EXPECT_FALSE(read_entry());
  EXPECT_EQ(loaded(), "no token");
  EXPECT_EQ(store.remove(), true);
}

TEST_F(WindowsTokenStore, TextThatIsNotUtf8IsRefusedWithTheSystemMessageAndKeepsTheEntry) {
  ASSERT_EQ(store.save("kept"), true);

  // A leading 0xFF is never valid UTF-8; the error must not carry the token, and the earlier entry
  // must survive.
  auto saved = store.save("\xff\xfe broken");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), locker_error(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(saved.error().find("broken"), std::string::npos);
  EXPECT_EQ(loaded(), "token: kept");
}

TEST_F(WindowsTokenStore, EntryThatIsNotUtf16TextLoadsAsAnError) {
  struct Case {
    std::string name;
    std::vector<BYTE> secret;
    DWORD error;
  };
  // Three bytes cannot form whole UTF-16 units; 0x00 0xD8 read little-endian is U+D800, a high
  // surrogate with no low one after it.
  const std::vector<Case> cases = {
      {"odd length", {'a', 0, 'b'}, ERROR_INVALID_DATA},
      {"lone surrogate", {0x00, 0xd8, 'a', 0}, ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_raw_entry(c.secret);
    EXPECT_EQ(loaded(), "error: " + locker_error(c.error));
    // Removing an entry that does not load still succeeds.
    EXPECT_EQ(store.remove(), true);
  }
}

}  // namespace
