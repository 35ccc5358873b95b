#include "page_secret.hpp"

#include <windows.h>
// bcrypt.h needs the base Windows types in front of it.
#include <bcrypt.h>

#include <array>
#include <charconv>
#include <cstdint>

namespace shell::win32 {

namespace {

constexpr std::size_t kSecretBytes = 16;

}  // namespace

std::expected<std::string, std::string> page_secret(std::string_view use) {
  std::array<std::uint8_t, kSecretBytes> bytes{};
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) {
    std::array<char, 8> code{};
    const auto end =
        std::to_chars(code.begin(), code.end(), static_cast<std::uint32_t>(status), 16);
    return std::unexpected(std::string(use) +
                           " have no secret: the system gave no random bytes (status 0x" +
                           std::string(code.begin(), end.ptr) + ")");
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string secret;
  secret.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    secret += kDigits[byte >> 4U];
    secret += kDigits[byte & 0x0fU];
  }
  return secret;
}

}  // namespace shell::win32
