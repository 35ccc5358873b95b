#include "tray_icon.hpp"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "bitmaps.hpp"
#include "hidden_window.hpp"
#include "menu_builder.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

// The taskbar broadcasts it when it starts again (after a crash of the shell, say) with an empty
// notification area.
constexpr const wchar_t* kTaskbarCreated = L"TaskbarCreated";

NOTIFYICONDATAW identity_of(HWND window) {
  return NOTIFYICONDATAW{
      .cbSize = sizeof(NOTIFYICONDATAW), .hWnd = window, .uID = TrayIcon::kIconId};
}

// The tooltip as far as it fits, never ending in half of a surrogate pair.
void copy_tooltip(const std::optional<std::string>& tooltip, NOTIFYICONDATAW& data) {
  const std::wstring text = to_utf16(tooltip.value_or("")).value_or(L"");
  std::size_t length = std::min(text.size(), std::size(data.szTip) - 1);
  if (length > 0 && length < text.size() && IS_HIGH_SURROGATE(text[length - 1])) --length;
  std::copy_n(text.begin(), length, data.szTip);
  data.szTip[length] = L'\0';
}

}  // namespace

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(
    const Tray& tray, Resources& resources, std::function<void()> activate) {
  std::unique_ptr<TrayIcon> icon(new TrayIcon(tray, resources, std::move(activate)));
  icon->taskbar_created_ = RegisterWindowMessageW(kTaskbarCreated);
  auto window =
      HiddenWindow::create([self = icon.get()](UINT message, WPARAM wparam, LPARAM lparam) {
        return self->handle(message, wparam, lparam);
      });
  if (!window) return std::unexpected(std::move(window.error()));
  icon->window_ = std::move(*window);
  // The broadcast reaches an elevated process too.
  if (icon->taskbar_created_ != 0) {
    ChangeWindowMessageFilterEx(icon->window(), icon->taskbar_created_, MSGFLT_ALLOW, nullptr);
  }
  if (!icon->show(NIM_ADD)) {
    return std::unexpected(
        "the desktop has no tray: the taskbar's notification area did not take the icon");
  }
  return icon;
}

TrayIcon::TrayIcon(const Tray& tray, Resources& resources, std::function<void()> activate)
    : tray_(tray), resources_(resources), activate_(std::move(activate)) {}

TrayIcon::~TrayIcon() {
  if (window_ == nullptr) return;
  NOTIFYICONDATAW data = identity_of(window());
  Shell_NotifyIconW(NIM_DELETE, &data);
}

HWND TrayIcon::window() const {
  return window_ != nullptr ? window_->handle() : nullptr;
}

bool TrayIcon::show(DWORD command) {
  NOTIFYICONDATAW data = identity_of(window());
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP | NIF_STATE;
  data.uCallbackMessage = kCallbackMessage;
  // The taskbar keeps a copy of the icon.
  IconHandle icon;
  if (tray_.icon) icon = icon_of(*tray_.icon, GetSystemMetrics(SM_CXSMICON));
  data.hIcon = icon.get();
  copy_tooltip(tray_.tooltip, data);
  data.dwState = tray_.visible ? 0 : NIS_HIDDEN;
  data.dwStateMask = NIS_HIDDEN;
  if (!Shell_NotifyIconW(command, &data)) return false;
  if (command == NIM_ADD) {
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
  }
  return true;
}

void TrayIcon::refresh() {
  // A taskbar that started again without a broadcast has lost the icon: it goes in anew.
  if (!show(NIM_MODIFY)) show(NIM_ADD);
}

std::optional<LRESULT> TrayIcon::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (taskbar_created_ != 0 && message == taskbar_created_) {
    show(NIM_ADD);
    return 0;
  }
  if (message != kCallbackMessage) return std::nullopt;
  if (HIWORD(lparam) == kIconId) {
    notified(LOWORD(lparam), POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
  }
  return 0;
}

void TrayIcon::notified(UINT event, POINT at) {
  const Json position{{"x", at.x}, {"y", at.y}};
  const auto send = [&](Json payload) {
    payload["position"] = position;
    resources_.tray_event(tray_, std::move(payload));
  };
  const auto click = [&](const char* button, const char* state) {
    send(Json{{"type", "Click"}, {"button", button}, {"buttonState", state}});
  };
  const auto double_click = [&](const char* button) {
    send(Json{{"type", "DoubleClick"}, {"button", button}});
  };
  switch (event) {
    case WM_LBUTTONDOWN:
      return click("Left", "Down");
    case WM_LBUTTONUP:
      return click("Left", "Up");
    case WM_RBUTTONDOWN:
      return click("Right", "Down");
    case WM_RBUTTONUP:
      return click("Right", "Up");
    case WM_MBUTTONDOWN:
      return click("Middle", "Down");
    case WM_MBUTTONUP:
      return click("Middle", "Up");
    case WM_LBUTTONDBLCLK:
      return double_click("Left");
    case WM_RBUTTONDBLCLK:
      return double_click("Right");
    case WM_MBUTTONDBLCLK:
      return double_click("Middle");
    case NIN_POPUPOPEN:
      return send(Json{{"type", "Enter"}});
    case NIN_POPUPCLOSE:
      return send(Json{{"type", "Leave"}});
    // The icon's primary action, by a click or from the keyboard.
    case NIN_SELECT:
    case NIN_KEYSELECT:
      if (tray_.menu && tray_.menu_on_left_click) return open_menu(at);
      return activate_();
    case WM_CONTEXTMENU:
      return open_menu(at);
    default:
      return;
  }
}

void TrayIcon::open_menu(POINT at) {
  if (!tray_.menu) return;
  // What the pick sets off may take this icon away: the menu and its owner are held apart.
  const NativeMenu menu = NativeMenu::build(*tray_.menu, resources_);
  track(menu, window(), at);
}

}  // namespace shell::win32
