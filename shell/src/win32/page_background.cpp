#include "page_background.hpp"

#include <array>
#include <cwchar>

#include "desktop_theme.hpp"

namespace shell::win32 {

std::optional<COLORREF> page_background(const WindowConfig& config) {
  if (!config.background) return std::nullopt;
  const Color& color =
      desktop_theme() == Theme::dark ? config.background->dark : config.background->light;
  return RGB(color.red, color.green, color.blue);
}

void start_web_views_in(COLORREF color) {
  // Alpha first: opaque.
  std::array<wchar_t, 9> text{};
  std::swprintf(text.data(), text.size(), L"FF%02X%02X%02X", GetRValue(color), GetGValue(color),
                GetBValue(color));
  SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", text.data());
}

}  // namespace shell::win32
