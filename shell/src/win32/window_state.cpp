// What the application window reports about itself and its screen, in physical pixels.
#include <shellscalingapi.h>

#include <vector>

#include "desktop_theme.hpp"
#include "shell/windows_text.hpp"
#include "window.hpp"

namespace shell::win32 {

namespace {

// Turns edges into an origin and a size; for example, left 100 and right 900 give width 800.
Rect rect_of(const RECT& rect) {
  return Rect{.position = {.x = rect.left, .y = rect.top},
              .size = {.width = rect.right - rect.left, .height = rect.bottom - rect.top}};
}

// Divides by the default DPI, so 96 gives 1.0 and 144 gives 1.5.
double scale_of(UINT dpi) {
  return static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

// Called once per monitor by `EnumDisplayMonitors`; `found` carries the vector, and returning TRUE
// keeps the enumeration going.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC /*context*/, LPRECT /*area*/, LPARAM found) {
  reinterpret_cast<std::vector<HMONITOR>*>(found)->push_back(monitor);
  return TRUE;
}

std::string window_title(HWND window) {
  // The extra character leaves room for the terminator. The resize then keeps only the characters
  // actually copied, which also covers a title that got shorter between the two calls.
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(
      GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  // A title that does not convert is reported as empty.
  return to_utf8(title).value_or("");
}

}  // namespace

WindowState AppWindow::state() const {
  WindowState state;
  // A destroyed window reports a default state.
  if (window_ == nullptr) return state;
  state.title = window_title(window_);
  RECT outer{};
  GetWindowRect(window_, &outer);
  state.outer = rect_of(outer);
  RECT client{};
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // The client rectangle always starts at 0,0, so right and bottom are its width and height; the
  // screen position comes from `ClientToScreen`.
  state.inner = Rect{.position = {.x = origin.x, .y = origin.y},
                     .size = {.width = client.right, .height = client.bottom}};
  // With no view attached, the web view is taken to fill the client area.
  state.web_view =
      view_ != nullptr ? view_->bounds() : Rect{.position = {}, .size = state.inner.size};
  state.theme = desktop_theme();
  state.scale_factor = scale_of(GetDpiForWindow(window_));

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  state.visible = IsWindowVisible(window_) != FALSE;
  state.focused = GetForegroundWindow() == window_;
  state.enabled = IsWindowEnabled(window_) != FALSE;
  state.decorated = config_.decorations;
  // These flags are read from the live window style. `decorated` and `closable` come from the
  // configuration, because closing is disabled only by graying the menu item.
  state.resizable = (style & WS_THICKFRAME) != 0;
  state.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  state.minimizable = (style & WS_MINIMIZEBOX) != 0;
  state.closable = config_.closable;
  state.maximized = IsZoomed(window_) != FALSE;
  state.minimized = IsIconic(window_) != FALSE;
  state.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
  return state;
}

Screen AppWindow::screen() const {
  Screen screen;
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, &collect_monitor, reinterpret_cast<LPARAM>(&handles));
  // Null once the window is destroyed, so no monitor is marked current.
  HMONITOR current =
      window_ == nullptr ? nullptr : MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
  for (HMONITOR handle : handles) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(handle, &info)) continue;
    UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
    UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
    // On failure, `dpi_x` is reset so the monitor reports a scale of 1.0.
    if (FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
      dpi_x = USER_DEFAULT_SCREEN_DPI;
    }
    // Indices are taken before the push, so they equal the monitor's position in `monitors`;
    // monitors skipped above take no index.
    if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0) screen.primary = screen.monitors.size();
    if (handle == current) screen.current = screen.monitors.size();
    auto name = to_utf8(info.szDevice);
    screen.monitors.push_back(
        Monitor{.name = name ? std::optional<std::string>(std::move(*name)) : std::nullopt,
                .bounds = rect_of(info.rcMonitor),
                .work_area = rect_of(info.rcWork),
                .scale_factor = scale_of(dpi_x)});
  }
  POINT cursor{};
  // The cursor stays unset if its position cannot be read.
  if (GetCursorPos(&cursor)) screen.cursor = {.x = cursor.x, .y = cursor.y};
  return screen;
}

std::expected<void, std::string> AppWindow::toggle_devtools() {
  // Without an attached view there are no devtools to toggle.
  if (view_ == nullptr) return std::unexpected(std::string("the window has no web view"));
  return view_->toggle_devtools();
}

}  // namespace shell::win32
