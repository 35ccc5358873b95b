#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/objects.hpp"
#include "shell/resources.hpp"

namespace shell::win32 {

class HiddenWindow;

// A tray icon in the taskbar's notification area (Shell_NotifyIconW, version 4), with a hidden
// window of its own for the taskbar's notifications. It leaves the area when it goes.
class TrayIcon final : public NativeTray {
 public:
  // What the taskbar sends the icon's window: wParam the pointer's place on the screen (x and y,
  // 16 bits each), LOWORD(lParam) the event, HIWORD(lParam) `kIconId`.
  static constexpr UINT kCallbackMessage = WM_APP + 1;
  static constexpr UINT kIconId = 1;

  // `activate` runs when the user's primary action on the icon is the shell's own to answer.
  static std::expected<std::unique_ptr<TrayIcon>, std::string> create(
      const Tray& tray, Resources& resources, std::function<void()> activate);

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  ~TrayIcon() override;

  void refresh() override;
  // Nothing to do: the menu is drawn from the model each time it opens.
  void menu_changed(const MenuItem& /*item*/) override {}

  HWND window() const;

 private:
  TrayIcon(const Tray& tray, Resources& resources, std::function<void()> activate);

  std::optional<LRESULT> handle(UINT message, WPARAM wparam, LPARAM lparam);
  // Puts the icon in the notification area, or shows its fields anew there.
  bool show(DWORD command);
  void notified(UINT event, POINT at);
  void open_menu(POINT at);

  const Tray& tray_;
  Resources& resources_;
  std::function<void()> activate_;
  std::unique_ptr<HiddenWindow> window_;
  UINT taskbar_created_ = 0;
};

}  // namespace shell::win32
