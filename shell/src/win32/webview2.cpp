/*
 * Turns wide strings handed back by WebView2 and HRESULT codes into UTF-8 text for the host.
 */
#include "webview2.hpp"

#include "shell/windows_text.hpp"

namespace shell::win32 {

std::string take_text(LPWSTR text) {
  const CoTaskString owned(text);
  if (!owned) return {};
  return to_utf8(owned.get()).value_or(std::string());
}

std::string hresult_text(HRESULT result) {
  // The cast keeps the bit pattern, so failure codes with the high bit set convert unchanged.
  return os_error_text(static_cast<std::uint32_t>(result));
}

}  // namespace shell::win32
