#include <windows.h>

#include "identity.hpp"
#include "shell/windows_text.hpp"
#include "startup_notice.hpp"

namespace orvane {

namespace {

// A program of the GUI subsystem started from the desktop or the Start menu has no standard
// error; one whose output is redirected, or that runs in a console, has one someone reads.
bool standard_error_is_seen() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error != nullptr && error != INVALID_HANDLE_VALUE &&
         GetFileType(error) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void show_startup_failure(std::string_view message) {
  if (standard_error_is_seen()) return;
  // A window destroyed on the way out has asked the loop to end; a message box would see that
  // request and close before anyone read it. The process ends after the box either way.
  MSG quit{};
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE) {
  }
  const auto text = shell::win32::to_utf16(message);
  const auto title = shell::win32::to_utf16(identity::kProductName);
  MessageBoxW(nullptr, text.value_or(L"The program could not start.").c_str(),
              title.value_or(L"").c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace orvane
