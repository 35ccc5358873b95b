// A person's gestures on the Win32 window, through the entry the web view host calls: a move is
// the system's own caption move (only while the primary button is held), and the caption
// controls are the system's commands, in a real (Wine) window system with real input.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "support/main_window_config.hpp"
#include "support/message_pump.hpp"
#include "win32/window.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;

void send_mouse(DWORD flags, POINT at = {}) {
  INPUT input{.type = INPUT_MOUSE};
  input.mi.dwFlags = flags;
  if ((flags & MOUSEEVENTF_ABSOLUTE) != 0) {
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &input, sizeof(INPUT));
}

void move_pointer(POINT to) {
  send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, to);
}

TEST(WindowHandlingWindows, TheControlsMinimiseMaximiseRestoreAndCloseAsTheCaptionButtonsDo) {
  auto created = win32::AppWindow::create(main_window_config());
  ASSERT_TRUE(created) << created.error();
  auto& window = **created;
  window.show();
  HWND native = window.native();
  pump();

  window.handle_gesture(WindowGesture::toggle_maximize);
  pump();
  EXPECT_TRUE(IsZoomed(native));
  window.handle_gesture(WindowGesture::toggle_maximize);
  pump();
  EXPECT_FALSE(IsZoomed(native));

  window.handle_gesture(WindowGesture::minimize);
  pump();
  EXPECT_TRUE(IsIconic(native));
  window.raise();
  pump();
  EXPECT_FALSE(IsIconic(native));

  window.handle_gesture(WindowGesture::close);
  const Pumped closed = pump();
  EXPECT_FALSE(IsWindow(native));
  EXPECT_EQ(window.native(), nullptr);
  EXPECT_TRUE(closed.quit);
  EXPECT_EQ(closed.status, 0U);
}

TEST(WindowHandlingWindows, AMoveFollowsTheHeldPrimaryButtonAndNeedsOne) {
  auto created = win32::AppWindow::create(main_window_config());
  ASSERT_TRUE(created) << created.error();
  auto& window = **created;
  window.show();
  HWND native = window.native();
  pump();
  RECT start{};
  GetWindowRect(native, &start);
  const POINT grip{(start.left + start.right) / 2, start.top + 20};
  move_pointer(grip);
  pump();

  // No button held: a reported move does nothing.
  window.handle_gesture(WindowGesture::move);
  pump();
  RECT now{};
  GetWindowRect(native, &now);
  EXPECT_EQ(now.left, start.left);
  EXPECT_EQ(now.top, start.top);

  // The press reaches the window first, then the host reports the gesture; the hand then moves
  // and lets go while the caption's move loop runs.
  send_mouse(MOUSEEVENTF_LEFTDOWN);
  pump();
  window.handle_gesture(WindowGesture::move);
  std::jthread hand([grip] {
    std::this_thread::sleep_for(300ms);
    for (int step = 1; step <= 4; ++step) {
      move_pointer(POINT{grip.x + 30 * step, grip.y + 20 * step});
      std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(100ms);
    send_mouse(MOUSEEVENTF_LEFTUP);
  });
  pump(1500ms);
  GetWindowRect(native, &now);
  EXPECT_NEAR(now.left - start.left, 120, 1);
  EXPECT_NEAR(now.top - start.top, 80, 1);
  EXPECT_EQ(now.right - now.left, start.right - start.left);
}

}  // namespace
}  // namespace shell
