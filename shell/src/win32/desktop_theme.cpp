#include "desktop_theme.hpp"

#include <windows.h>

namespace shell::win32 {

namespace {

constexpr const wchar_t* kPersonalize =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

}  // namespace

Theme desktop_theme() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme",
                                    RRF_RT_REG_DWORD, nullptr, &light, &size);
  return read == ERROR_SUCCESS && light == 0 ? Theme::dark : Theme::light;
}

}  // namespace shell::win32
