// Opening addresses on Windows, through a URL scheme registered for the test in the private Wine
// prefix. Its handler is reg.exe, which records the argument it was given, so the test sees what
// reached the handler without any shell in between.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/platform.hpp"

namespace shell {
namespace {

using namespace std::string_literals;

// The scheme registered for each test and the per-user key its handler writes into; kRecordKey
// must name the same key as the reg.exe command line set in SetUp, or recorded_address never finds
// the value.
constexpr wchar_t kSchemeKey[] = L"orvane-open-test";
constexpr wchar_t kRecordKey[] = L"Software\\OrvaneOpenTest";

void set_string(HKEY root, const std::wstring& key, const wchar_t* name,
                const std::wstring& value) {
  // The size is in bytes and counts the terminating NUL, as REG_SZ data does: "ab" gives (2 + 1) *
  // 2 = 6.
  ASSERT_EQ(RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// What the handler recorded, waiting a bounded while: the handler runs as a process of its own.
std::optional<std::wstring> recorded_address() {
  // 200 attempts 50 ms apart bound the wait to about ten seconds; nullopt means the handler wrote
  // nothing in that time.
  for (int attempt = 0; attempt < 200; ++attempt) {
    wchar_t value[512] = {};
    // In bytes, 512 * 2 = 1024; RegGetValueW reads no more than this into value.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kRecordKey, L"opened", RRF_RT_REG_SZ, nullptr, value,
                     &size) == ERROR_SUCCESS) {
      return std::wstring(value);
    }
    Sleep(50);
  }
  return std::nullopt;
}

class OpenUrlWindows : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring scheme(kSchemeKey);
    set_string(HKEY_CLASSES_ROOT, scheme, nullptr, L"URL:orvane-open-test");
    // The empty "URL Protocol" value marks the key as a URL scheme, so addresses beginning
    // "orvane-open-test:" are launched through the command below.
    set_string(HKEY_CLASSES_ROOT, scheme, L"URL Protocol", L"");
    // %1 is quoted so the whole address, with its & and |, reaches reg.exe as the single /d
    // argument.
    set_string(HKEY_CLASSES_ROOT, scheme + L"\\shell\\open\\command", nullptr,
               L"C:\\windows\\system32\\reg.exe add HKCU\\Software\\OrvaneOpenTest /v opened /d "
               L"\"%1\" /f");
    // Clears a value left by an earlier run, so recorded_address cannot return it as this run's.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kSchemeKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
  }
};

TEST_F(OpenUrlWindows, TheHandlerReceivesTheWholeAddress) {
  struct Case {
    std::string address;
    std::wstring received;
  };
  const std::vector<Case> cases = {
      {"orvane-open-test:path?a=1&b=2|more", L"orvane-open-test:path?a=1&b=2|more"},
      {"orvane-open-test:Grüße/ключ", L"orvane-open-test:Grüße/ключ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Cleared for each case; otherwise recorded_address could return the previous case's address
    // at once.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
    auto opened = platform::open_url(c.address);
    ASSERT_TRUE(opened) << opened.error();
    // The second case compares wide text, so UTF-8 input must arrive converted, not byte for byte.
    EXPECT_EQ(recorded_address(), std::optional<std::wstring>(c.received));
  }
}

TEST_F(OpenUrlWindows, AddressesThatCannotBePassedWholeAreRefused) {
  struct Case {
    std::string name;
    std::string address;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {"NUL inside", "orvane-open-test:a\0b"s, "the address contains a NUL character"},
      {"not UTF-8", "orvane-open-test:\xff", "the address is not UTF-8 text: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = platform::open_url(c.address);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with(c.error_start)) << opened.error();
  }
}

TEST_F(OpenUrlWindows, AnAddressWithoutAHandlerIsAnError) {
  auto opened = platform::open_url("orvane-no-such-scheme:x");
  ASSERT_FALSE(opened);
  // The message must begin with this prefix and end with a closing parenthesis.
  EXPECT_TRUE(opened.error().starts_with("failed to open the address: ")) << opened.error();
  EXPECT_TRUE(opened.error().ends_with(")")) << opened.error();
}

}  // namespace
}  // namespace shell
