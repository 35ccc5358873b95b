#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace shell::win32 {

// A top-level window that is never shown, for the messages the shell asks the system to send it:
// a tray icon's notifications, the taskbar's broadcasts (which message-only windows miss) and
// posted work. It can own a pop-up menu, which a message-only window cannot.
class HiddenWindow {
 public:
  // Answers a message, or leaves it to the system's default handling.
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wparam, LPARAM lparam)>;

  static std::expected<std::unique_ptr<HiddenWindow>, std::string> create(Handler handler);

  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;
  ~HiddenWindow();

  HWND handle() const { return window_; }

 private:
  explicit HiddenWindow(Handler handler) : handler_(std::move(handler)) {}

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  Handler handler_;
  HWND window_ = nullptr;
};

}  // namespace shell::win32
