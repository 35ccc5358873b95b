#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shell/native_ui.hpp"
#include "shell/resources.hpp"
#include "window.hpp"

namespace shell::win32 {

class HiddenWindow;
class NativeMenu;

// Menus as Win32 pop-ups over the window, tray icons in the taskbar's notification area, and the
// shell's own actions of predefined items. Attaches itself to `resources` for its lifetime.
class Win32NativeUi final : public NativeUi {
 public:
  static std::expected<std::unique_ptr<Win32NativeUi>, std::string> create(AppWindow& window,
                                                                           Resources& resources);

  Win32NativeUi(const Win32NativeUi&) = delete;
  Win32NativeUi& operator=(const Win32NativeUi&) = delete;
  // Takes every tray icon away first: none outlives the application.
  ~Win32NativeUi() override;

  std::expected<std::unique_ptr<NativeTray>, std::string> add_tray(const Tray& tray) override;
  // The menu opens once the message loop runs again, after the page has its answer.
  std::expected<void, std::string> popup(std::shared_ptr<const MenuItem> menu,
                                         std::optional<Point> at) override;
  void perform(Predefined action) override;

 private:
  Win32NativeUi(AppWindow& window, Resources& resources);
  std::optional<LRESULT> handle(UINT message);

  AppWindow& window_;
  Resources& resources_;
  std::unique_ptr<HiddenWindow> posts_;
  // The pop-up asked for and not yet open, and where it opens on the screen.
  std::unique_ptr<NativeMenu> pending_;
  POINT pending_at_{};
  bool tracking_ = false;
};

}  // namespace shell::win32
