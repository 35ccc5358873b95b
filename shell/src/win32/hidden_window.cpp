#include "hidden_window.hpp"

#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

constexpr const wchar_t* kClassName = L"ShellHiddenWindow";

}  // namespace

std::expected<std::unique_ptr<HiddenWindow>, std::string> HiddenWindow::create(Handler handler) {
  WNDCLASSEXW existing{.cbSize = sizeof(WNDCLASSEXW)};
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &existing)) {
    const WNDCLASSEXW window_class{.cbSize = sizeof(WNDCLASSEXW),
                                   .lpfnWndProc = &HiddenWindow::procedure,
                                   .hInstance = GetModuleHandleW(nullptr),
                                   .lpszClassName = kClassName};
    if (RegisterClassExW(&window_class) == 0) {
      return std::unexpected("failed to register the hidden window's class: " +
                             os_error_text(GetLastError()));
    }
  }
  std::unique_ptr<HiddenWindow> window(new HiddenWindow(std::move(handler)));
  // The procedure stores the object's address as the window is created.
  if (CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                      GetModuleHandleW(nullptr), window.get()) == nullptr) {
    return std::unexpected("failed to create a hidden window: " + os_error_text(GetLastError()));
  }
  return window;
}

HiddenWindow::~HiddenWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK HiddenWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<HiddenWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY && self != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self = nullptr;
  }
  if (self != nullptr && self->handler_) {
    // A copy: the handler may destroy this window, and the object with it.
    const Handler handler = self->handler_;
    if (auto answer = handler(message, wparam, lparam)) return *answer;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace shell::win32
