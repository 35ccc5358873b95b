#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <string>

#include "shell/config.hpp"
#include "shell/window.hpp"

namespace shell::win32 {

// The application window: a top-level Win32 window set up from its configuration. Without
// decorations it has no system frame or caption but keeps the desktop's shadow, resize edges,
// snapping and minimum size. Sizes are logical pixels, scaled to the monitor's DPI.
class AppWindow final : public Window {
 public:
  // Created hidden; `show` presents it once its content is in place.
  static std::expected<std::unique_ptr<AppWindow>, std::string> create(const WindowConfig& config);

  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  ~AppWindow() override;

  std::string_view label() const override { return config_.label; }
  void toggle_maximize() override;
  WindowState state() const override;
  Screen screen() const override;
  std::expected<void, std::string> toggle_devtools() override;

  void show();
  HWND native() const { return window_; }

 private:
  explicit AppWindow(const WindowConfig& config) : config_(config) {}

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT hit_test(LPARAM lparam) const;
  void limit_tracking_size(MINMAXINFO& limits) const;
  SIZE window_size_for(Size content, UINT dpi) const;

  WindowConfig config_;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  // Cleared when the window is destroyed, by the user closing it or by the destructor.
  HWND window_ = nullptr;
};

}  // namespace shell::win32
