#include "window.hpp"

#include <dwmapi.h>
#include <shellscalingapi.h>
#include <windowsx.h>

#include <algorithm>
#include <string_view>

#include "page_background.hpp"
#include "shell/windows_text.hpp"
#include "single_instance.hpp"

namespace shell::win32 {

namespace {

constexpr const wchar_t* kClassName = L"ShellAppWindow";
// The number Windows uses for the application icon; the executable's own icon group carries it.
constexpr WORD kApplicationIcon = 32512;
constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

int scale(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), kDefaultDpi);
}

// The width of the invisible resize band around a frameless window, and of the part of a
// maximized window that Windows pushes past the monitor's edges.
int frame_thickness(UINT dpi) {
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

HICON load_application_icon(int size) {
  auto* icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIcon),
                                    IMAGE_ICON, size, size, LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

std::expected<void, std::string> register_class(WNDPROC procedure) {
  WNDCLASSEXW existing{.cbSize = sizeof(WNDCLASSEXW)};
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &existing)) return {};

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hIcon = load_application_icon(GetSystemMetrics(SM_CXICON));
  window_class.hIconSm = load_application_icon(GetSystemMetrics(SM_CXSMICON));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) {
    return std::unexpected("failed to register the window class: " + os_error_text(GetLastError()));
  }
  return {};
}

DWORD with_flag(DWORD style, DWORD flag, bool on) {
  return on ? style | flag : style & ~flag;
}

// Without decorations the caption and thick frame stay all the same: they give the frameless
// window its shadow, snapping and the system's minimise and maximise animations.
DWORD window_style(const WindowConfig& config) {
  DWORD style = config.decorations || config.shadow ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_SYSMENU;
  style = with_flag(style, WS_THICKFRAME, config.resizable);
  style = with_flag(style, WS_MAXIMIZEBOX, config.maximizable);
  style = with_flag(style, WS_MINIMIZEBOX, config.minimizable);
  return style | WS_CLIPCHILDREN;
}

DWORD window_ex_style(const WindowConfig& config) {
  DWORD ex_style = 0;
  if (config.always_on_top) ex_style |= WS_EX_TOPMOST;
  if (config.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;
  if (!config.focusable) ex_style |= WS_EX_NOACTIVATE;
  return ex_style;
}

struct Placement {
  POINT origin{CW_USEDEFAULT, CW_USEDEFAULT};
  UINT dpi = kDefaultDpi;
  RECT work_area{};
};

// The window opens on the primary monitor, at that monitor's DPI.
Placement primary_monitor() {
  Placement placement;
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{.cbSize = sizeof(MONITORINFO)};
  if (GetMonitorInfoW(monitor, &info)) placement.work_area = info.rcWork;
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) {
    placement.dpi = dpi_x;
  }
  return placement;
}

// Centred on the work area; a window larger than it keeps its top-left corner on screen.
POINT centred(const RECT& work_area, SIZE size) {
  LONG left = work_area.left + (work_area.right - work_area.left - size.cx) / 2;
  LONG top = work_area.top + (work_area.bottom - work_area.top - size.cy) / 2;
  return POINT{std::max(left, work_area.left), std::max(top, work_area.top)};
}

}  // namespace

std::expected<std::unique_ptr<AppWindow>, std::string> AppWindow::create(
    const WindowConfig& config) {
  if (auto registered = register_class(&AppWindow::procedure); !registered) {
    return std::unexpected(registered.error());
  }
  auto title = to_utf16(config.title);
  if (!title) {
    return std::unexpected("the window title is not UTF-8 text: " + os_error_text(title.error()));
  }

  std::unique_ptr<AppWindow> window(new AppWindow(config));
  window->style_ = window_style(config);
  window->ex_style_ = window_ex_style(config);

  Placement placement = primary_monitor();
  SIZE size = window->window_size_for(config.size, placement.dpi);
  if (config.centered) placement.origin = centred(placement.work_area, size);

  // The procedure stores the object's address when the window is created: from then on every
  // message finds its window.
  HWND created = CreateWindowExW(window->ex_style_, kClassName, title->c_str(), window->style_,
                                 placement.origin.x, placement.origin.y, size.cx, size.cy, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), window.get());
  if (created == nullptr) {
    return std::unexpected("failed to create the window: " + os_error_text(GetLastError()));
  }

  if (!config.decorations && config.shadow) {
    // A one-pixel frame inside the client area is what makes the compositor draw the shadow.
    MARGINS margins{1, 1, 1, 1};
    DwmExtendFrameIntoClientArea(created, &margins);
  }
  if (!config.closable) EnableMenuItem(GetSystemMenu(created, FALSE), SC_CLOSE, MF_GRAYED);
  window->paint_background(page_background(config));
  // Recomputes the client area now that WM_NCCALCSIZE is answered by this object.
  SetWindowPos(created, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return window;
}

AppWindow::~AppWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void AppWindow::paint_background(std::optional<COLORREF> color) {
  background_ = color;
  if (color) background_brush_.reset(CreateSolidBrush(*color));
  // The class is the process's: each window sets it, with nothing when it has no colour.
  SetClassLongPtrW(window_, GCLP_HBRBACKGROUND,
                   reinterpret_cast<LONG_PTR>(background_brush_.get()));
}

// The page follows the system's app theme as it changes; the band around it and the view's own
// background follow with it.
void AppWindow::follow_desktop_theme() {
  const auto color = page_background(config_);
  if (!color || color == background_) return;
  paint_background(color);
  InvalidateRect(window_, nullptr, TRUE);
  if (view_ != nullptr) view_->background_changed();
}

void AppWindow::show() {
  if (window_ == nullptr || !config_.visible || IsWindowVisible(window_) != FALSE) return;
  int command = SW_SHOWNORMAL;
  if (config_.maximized) {
    command = SW_SHOWMAXIMIZED;
  } else if (!config_.focus) {
    command = SW_SHOWNOACTIVATE;
  }
  ShowWindow(window_, command);
  UpdateWindow(window_);
}

void AppWindow::attach(HostedView& view) {
  view_ = &view;
  fit_view();
}

// Minimised, the client area is empty (less the resize band, negative): the view keeps its last
// size until the window is restored.
void AppWindow::fit_view() const {
  if (view_ == nullptr || window_ == nullptr || IsIconic(window_) != FALSE) return;
  RECT client{};
  GetClientRect(window_, &client);
  // The web view's child window takes every pointer event over it, the parent's hit test never
  // sees them: while the edges resize the window, the view leaves their band to the parent.
  if (has_resize_band()) {
    const int band = frame_thickness(GetDpiForWindow(window_));
    InflateRect(&client, -band, -band);
  }
  view_->fit(client);
}

bool AppWindow::has_resize_band() const {
  return !config_.decorations && config_.resizable && !IsZoomed(window_);
}

void AppWindow::toggle_maximize() {
  if (window_ == nullptr) return;
  ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
}

void AppWindow::handle_gesture(WindowGesture gesture) {
  if (window_ == nullptr) return;
  switch (gesture) {
    case WindowGesture::move: {
      const int primary = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
      if (GetAsyncKeyState(primary) >= 0) return;
      POINT cursor{};
      GetCursorPos(&cursor);
      // The web view holds the capture of the press; the caption's move loop takes it over.
      ReleaseCapture();
      PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
      return;
    }
    case WindowGesture::toggle_maximize:
      if (config_.maximizable) {
        PostMessageW(window_, WM_SYSCOMMAND, IsZoomed(window_) ? SC_RESTORE : SC_MAXIMIZE, 0);
      }
      return;
    case WindowGesture::minimize:
      if (config_.minimizable) PostMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return;
    case WindowGesture::close:
      if (config_.closable) PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
  }
}

void AppWindow::raise() {
  if (window_ == nullptr) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

SIZE AppWindow::window_size_for(Size content, UINT dpi) const {
  RECT rect{0, 0, scale(content.width, dpi), scale(content.height, dpi)};
  // Without decorations the whole window is content.
  if (config_.decorations) AdjustWindowRectExForDpi(&rect, style_, FALSE, ex_style_, dpi);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void AppWindow::limit_tracking_size(MINMAXINFO& limits) const {
  UINT dpi = GetDpiForWindow(window_);
  if (config_.min_size) {
    SIZE minimum = window_size_for(*config_.min_size, dpi);
    limits.ptMinTrackSize = POINT{minimum.cx, minimum.cy};
  }
  if (config_.max_size) {
    SIZE maximum = window_size_for(*config_.max_size, dpi);
    limits.ptMaxTrackSize = POINT{maximum.cx, maximum.cy};
  }
}

LRESULT AppWindow::hit_test(LPARAM lparam) const {
  POINT cursor{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  RECT bounds{};
  GetWindowRect(window_, &bounds);
  int band = frame_thickness(GetDpiForWindow(window_));
  bool left = cursor.x < bounds.left + band;
  bool right = cursor.x >= bounds.right - band;
  bool top = cursor.y < bounds.top + band;
  bool bottom = cursor.y >= bounds.bottom - band;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT CALLBACK AppWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<AppWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO comes first) have no object yet.
  auto* self = reinterpret_cast<AppWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT AppWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = window_;
  const bool frameless = !config_.decorations;
  if (message == SingleInstance::activation_message()) {
    raise();
    return SingleInstance::kActivated;
  }
  switch (message) {
    case WM_NCCALCSIZE:
      if (frameless && wparam == TRUE) {
        // The client area is the whole window. Maximized, Windows places the window's frame
        // outside the monitor; keep the content inside it.
        if (IsZoomed(window)) {
          auto& client = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0];
          int inset = frame_thickness(GetDpiForWindow(window));
          InflateRect(&client, -inset, -inset);
        }
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (has_resize_band()) return hit_test(lparam);
      break;
    case WM_GETMINMAXINFO:
      limit_tracking_size(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      const auto& suggested = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      if (view_ != nullptr) view_->scale_changed();
      return 0;
    }
    case WM_SIZE:
      // Minimised, the client area is empty: the page keeps its last size and is hidden, so that
      // the runtime lets it rest; restored, it gets its size back before it shows.
      if (view_ != nullptr && wparam == SIZE_MINIMIZED) {
        view_->set_shown(false);
        break;
      }
      fit_view();
      if (view_ != nullptr) view_->set_shown(true);
      break;
    case WM_MOVE:
      if (view_ != nullptr) view_->window_moved();
      break;
    case WM_SETTINGCHANGE:
      if (lparam != 0 &&
          std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet") {
        follow_desktop_theme();
      }
      // Windows names no setting when the text size changes.
      if (view_ != nullptr) view_->scale_changed();
      break;
    case WM_TIMER:
      if (view_ != nullptr) view_->timer_fired(wparam);
      return 0;
    case WM_SETFOCUS:
      if (view_ != nullptr) view_->window_focused();
      return 0;
    case WM_ENDSESSION:
      // The session ends, or the restart manager closes the program for an update of it or of
      // the runtime: the window closes as when the person closes it, its view first.
      if (wparam != FALSE) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (view_ != nullptr) view_->window_closing();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace shell::win32
