/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion functions and rejects invalid
 * sequences in either direction. Each conversion makes two calls: the first, with no buffer,
 * learns the exact output length, and the second fills a string of that size. Failures are
 * returned as system error codes, which `os_error_text` turns into a readable message with the
 * code appended.
 */
#include "shell/windows_text.hpp"

#include <windows.h>

#include <climits>

#include "shell/owned.hpp"

namespace shell::win32 {

namespace {

// The conversion functions count in int; longer text cannot be passed in one call.
std::expected<int, std::uint32_t> api_length(std::size_t size) {
  // Rejects sizes above `INT_MAX`, since they cannot be passed to the API in one call.
  if (size > static_cast<std::size_t>(INT_MAX)) return std::unexpected(ERROR_INVALID_PARAMETER);
  return static_cast<int>(size);
}

}  // namespace

// Each conversion call passes the view's length along with its data().
// NOLINTBEGIN(bugprone-suspicious-stringview-data-usage)
std::expected<std::wstring, std::uint32_t> to_utf16(std::string_view text) {
  // Empty input returns early because the API fails on a length of zero.
  if (text.empty()) return std::wstring();
  auto length = api_length(text.size());
  if (!length) return std::unexpected(length.error());
  // The explicit length means no terminator is counted, so `wide_length` is exactly the number of
  // characters.
  int wide_length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), *length, nullptr, 0);
  // Zero means failure, for example invalid UTF-8 under `MB_ERR_INVALID_CHARS`.
  if (wide_length == 0) return std::unexpected(GetLastError());
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), *length, wide.data(),
                      wide_length);
  return wide;
}

std::expected<std::string, std::uint32_t> to_utf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  auto length = api_length(text.size());
  if (!length) return std::unexpected(length.error());
  int narrow_length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), *length,
                                          nullptr, 0, nullptr, nullptr);
  // Zero means failure, for example an unpaired surrogate under `WC_ERR_INVALID_CHARS`.
  if (narrow_length == 0) return std::unexpected(GetLastError());
  std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), *length, narrow.data(),
                      narrow_length, nullptr, nullptr);
  return narrow;
}
// NOLINTEND(bugprone-suspicious-stringview-data-usage)

std::string os_error_text(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  // The allocate flag makes the system write a new buffer's address through `&buffer`; `owned`
  // frees it on return.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const Owned<wchar_t*, LocalFree> owned(buffer);

  // If formatting fails, `buffer` stays null and the view is empty.
  std::wstring_view message(buffer, buffer ? length : 0);
  auto end = message.find_last_not_of(L" \t\r\n");
  // System messages end in a line break, which is trimmed here; a message made only of whitespace
  // becomes empty.
  message = message.substr(0, end == std::wstring_view::npos ? 0 : end + 1);

  std::string text = to_utf8(message).value_or(std::string());
  // Code 5 yields "<message> (os error 5)", or "unknown error (os error 5)" when there is no text.
  if (text.empty()) text = "unknown error";
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace shell::win32
