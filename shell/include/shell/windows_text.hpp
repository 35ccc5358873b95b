#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// Text at the Windows API boundary: the API speaks UTF-16, the rest of the program UTF-8. Only the
// Windows build has these.
namespace shell::win32 {

// Strict conversions: malformed input is an error carrying the system error code, never a
// replacement character. Embedded NULs are kept.
std::expected<std::wstring, std::uint32_t> to_utf16(std::string_view text);
std::expected<std::string, std::uint32_t> to_utf8(std::wstring_view text);

// The system's description of an error code: "{message} (os error {code})", the message without
// its trailing white space.
std::string os_error_text(std::uint32_t code);

}  // namespace shell::win32
