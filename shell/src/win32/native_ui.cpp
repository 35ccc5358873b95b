#include "native_ui.hpp"

#include <array>

#include "hidden_window.hpp"
#include "menu_builder.hpp"
#include "tray_icon.hpp"

namespace shell::win32 {

namespace {

constexpr UINT kOpenPopup = WM_APP + 1;

// The system's keys for the edit actions: they reach whatever has the keyboard focus, as a
// person's own key presses would, in the web view as in any control.
void press_with_control(WORD key) {
  const auto input = [](WORD virtual_key, DWORD flags) {
    INPUT key_input{.type = INPUT_KEYBOARD};
    key_input.ki = KEYBDINPUT{.wVk = virtual_key, .dwFlags = flags};
    return key_input;
  };
  std::array inputs{input(VK_CONTROL, 0), input(key, 0), input(key, KEYEVENTF_KEYUP),
                    input(VK_CONTROL, KEYEVENTF_KEYUP)};
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

std::expected<std::unique_ptr<Win32NativeUi>, std::string> Win32NativeUi::create(
    AppWindow& window, Resources& resources) {
  std::unique_ptr<Win32NativeUi> desktop(new Win32NativeUi(window, resources));
  auto posts = HiddenWindow::create(
      [self = desktop.get()](UINT message, WPARAM, LPARAM) { return self->handle(message); });
  if (!posts) return std::unexpected(std::move(posts.error()));
  desktop->posts_ = std::move(*posts);
  resources.attach(desktop.get());
  return desktop;
}

Win32NativeUi::Win32NativeUi(AppWindow& window, Resources& resources)
    : window_(window), resources_(resources) {}

Win32NativeUi::~Win32NativeUi() {
  if (resources_.native_ui() != this) return;
  resources_.clear();
  resources_.attach(nullptr);
}

std::expected<std::unique_ptr<NativeTray>, std::string> Win32NativeUi::add_tray(const Tray& tray) {
  auto icon = TrayIcon::create(tray, resources_, [this] { window_.raise(); });
  if (!icon) return std::unexpected(std::move(icon.error()));
  return std::unique_ptr<NativeTray>(std::move(*icon));
}

std::expected<void, std::string> Win32NativeUi::popup(std::shared_ptr<const MenuItem> menu,
                                                      std::optional<Point> at) {
  HWND window = window_.native();
  if (window == nullptr || !IsWindowVisible(window)) {
    return std::unexpected("the window is not shown, so no menu can pop up");
  }
  POINT place{};
  if (at) {
    place = POINT{at->x, at->y};
    ClientToScreen(window, &place);
  } else {
    GetCursorPos(&place);
  }
  pending_ = std::make_unique<NativeMenu>(NativeMenu::build(*menu, resources_));
  pending_at_ = place;
  // The previous pop-up, if still open, gives way.
  if (tracking_) EndMenu();
  PostMessageW(posts_->handle(), kOpenPopup, 0, 0);
  return {};
}

std::optional<LRESULT> Win32NativeUi::handle(UINT message) {
  if (message != kOpenPopup) return std::nullopt;
  if (!pending_ || tracking_) return 0;
  const std::unique_ptr<NativeMenu> menu = std::move(pending_);
  tracking_ = true;
  track(*menu, window_.native(), pending_at_);
  tracking_ = false;
  // One asked for while this one was open.
  if (pending_) PostMessageW(posts_->handle(), kOpenPopup, 0, 0);
  return 0;
}

void Win32NativeUi::perform(Predefined action) {
  switch (action) {
    case Predefined::separator:
      break;
    case Predefined::copy:
      press_with_control('C');
      break;
    case Predefined::cut:
      press_with_control('X');
      break;
    case Predefined::paste:
      press_with_control('V');
      break;
    case Predefined::select_all:
      press_with_control('A');
      break;
    case Predefined::undo:
      press_with_control('Z');
      break;
    case Predefined::redo:
      press_with_control('Y');
      break;
    case Predefined::show_all:
      window_.raise();
      break;
    case Predefined::quit:
      // As closing the window does: the loop ends with status 0.
      PostMessageW(window_.native(), WM_CLOSE, 0, 0);
      break;
  }
}

}  // namespace shell::win32
