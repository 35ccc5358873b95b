#include <windows.h>
// shellapi.h needs the base Windows types in front of it.
#include <shellapi.h>

#include "shell/platform.hpp"
#include "shell/windows_text.hpp"

namespace shell::platform {

std::expected<void, std::string> open_url(std::string_view url) {
  auto address = win32::to_utf16(url);
  if (!address) {
    return std::unexpected("the address is not UTF-8 text: " +
                           win32::os_error_text(address.error()));
  }
  // The API takes a NUL-terminated string: a NUL inside would open a shorter address.
  if (address->find(L'\0') != std::wstring::npos) {
    return std::unexpected(std::string("the address contains a NUL character"));
  }
  // The address goes to the handler registered for its scheme as one argument; no shell parses it.
  // No box of the system's says why it failed: the caller gets the reason, and a box would run a
  // loop of its own on the window's thread.
  SHELLEXECUTEINFOW execute{.cbSize = sizeof(SHELLEXECUTEINFOW),
                            .fMask = SEE_MASK_FLAG_NO_UI,
                            .lpVerb = L"open",
                            .lpFile = address->c_str(),
                            .nShow = SW_SHOWNORMAL};
  if (ShellExecuteExW(&execute) == FALSE) {
    return std::unexpected("failed to open the address: " + win32::os_error_text(GetLastError()));
  }
  return {};
}

}  // namespace shell::platform
