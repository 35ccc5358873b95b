#include "text_scale.hpp"

#include <windows.h>

namespace shell::win32 {

namespace {

constexpr const wchar_t* kAccessibility = L"Software\\Microsoft\\Accessibility";
// The range the settings offer, in percent.
constexpr DWORD kSmallest = 100;
constexpr DWORD kLargest = 225;

}  // namespace

double text_scale() {
  DWORD percent = kSmallest;
  DWORD size = sizeof(percent);
  if (RegGetValueW(HKEY_CURRENT_USER, kAccessibility, L"TextScaleFactor", RRF_RT_REG_DWORD, nullptr,
                   &percent, &size) != ERROR_SUCCESS ||
      percent < kSmallest || percent > kLargest) {
    return 1.0;
  }
  return percent / 100.0;
}

}  // namespace shell::win32
