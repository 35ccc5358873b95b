#include <windows.h>
// objbase.h needs the base Windows types in front of it.
#include <objbase.h>
#include <shobjidl.h>

#include "native_ui.hpp"
#include "shell/platform.hpp"
#include "shell/windows_text.hpp"
#include "single_instance.hpp"
#include "web_view.hpp"
#include "window.hpp"

namespace shell::platform {

// None: the web view keeps its data in the local application data (no private browsing), is
// opaque, and has neither extensions nor zoom keys.
const OptionalSettings kOptionalSettings{};

namespace {

// The main thread is a single-threaded COM apartment: the shell handlers that opening an address
// may start and the web view both require one.
class ComApartment {
 public:
  ComApartment()
      : initialized_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (initialized_) CoUninitialize();
  }

 private:
  bool initialized_;
};

std::expected<void, std::string> run_message_loop() {
  MSG message{};
  BOOL received = 0;
  while ((received = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (received < 0) {
    return std::unexpected("the event loop failed: " + win32::os_error_text(GetLastError()));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> run(const AppConfig& config, Router& router) {
  // The manifest declares the same; this covers hosts whose executable carries no manifest. It
  // fails harmlessly when the awareness is already set.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  ComApartment apartment;

  win32::SingleInstance instance(config.identity.identifier);
  if (instance.handed_over()) return {};
  // Before any window: the taskbar groups the window under the same identity as the shortcuts
  // that start it, so a pinned shortcut and the running window are one button.
  if (const auto identity = win32::to_utf16(config.identity.identifier)) {
    SetCurrentProcessExplicitAppUserModelID(identity->c_str());
  }

  // An installer replacing the runtime or the program closes it through the restart manager, which
  // then starts it again; never after a crash or a hang, which would start it over and over.
  RegisterApplicationRestart(L"", RESTART_NO_CRASH | RESTART_NO_HANG);

  const WindowConfig& window_config = config.windows.front();
  auto window = win32::AppWindow::create(window_config);
  if (!window) return std::unexpected(window.error());
  instance.adopt((*window)->native());
  // Goes before the window, and takes every tray icon out of the notification area as it goes.
  auto native_ui = win32::Win32NativeUi::create(**window, router.resources());
  if (!native_ui) return std::unexpected(native_ui.error());
  // On failure the window is destroyed on the way out: none is left open. The view shows the
  // window once the page has content.
  auto web_view = win32::attach_web_view(**window, config, router);
  if (!web_view) return std::unexpected(web_view.error());
  if (auto ran = run_message_loop(); !ran) return ran;
  if (const auto& stopped = (*web_view)->stopped()) return std::unexpected(*stopped);
  return {};
}

}  // namespace shell::platform
