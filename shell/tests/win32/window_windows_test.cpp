// The Win32 application window in a real (Wine) window system: size, position, frame, resize
// limits and edges as the user meets them, and the end of the event loop when it closes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/main_window_config.hpp"
#include "win32/window.hpp"

namespace shell {
namespace {

// Converts logical units to pixels at the given DPI with MulDiv rounding: 800 at 120 DPI gives
// 1000.
int scaled(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), 96);
}

LONG width(const RECT& rect) {
  return rect.right - rect.left;
}
LONG height(const RECT& rect) {
  return rect.bottom - rect.top;
}

// The monitor containing (0, 0) is taken, falling back to the primary one; rcWork leaves out the
// taskbar.
RECT primary_work_area() {
  MONITORINFO info{.cbSize = sizeof(MONITORINFO)};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

TEST(AppWindowWindows, OpensCentredAtItsContentSizeAndKeepsItsMinimum) {
  // Both frame styles go through the same checks, and SCOPED_TRACE labels each failure with the
  // style it came from.
  for (bool decorations : {false, true}) {
    SCOPED_TRACE(decorations ? "decorated" : "frameless");
    auto created = win32::AppWindow::create(main_window_config(decorations));
    ASSERT_TRUE(created) << created.error();
    auto& window = **created;
    // The window is never shown here, so its size and placement are checked while it is hidden.
    HWND native = window.native();
    const UINT dpi = GetDpiForWindow(native);

    RECT client{};
    RECT bounds{};
    GetClientRect(native, &client);
    GetWindowRect(native, &bounds);
    EXPECT_EQ(width(client), scaled(940, dpi));
    EXPECT_EQ(height(client), scaled(680, dpi));
    if (decorations) {
      EXPECT_GT(height(bounds), height(client)) << "a decorated window has a caption";
    } else {
      EXPECT_EQ(width(bounds), width(client)) << "a frameless window is all content";
      EXPECT_EQ(height(bounds), height(client)) << "a frameless window is all content";
    }

    const RECT work = primary_work_area();
    // Centring allows a 1 px difference between the gaps on either side, for an odd leftover that
    // integer halving cannot split evenly.
    EXPECT_LE(std::abs((bounds.left - work.left) - (work.right - bounds.right)), 1);
    EXPECT_LE(std::abs((bounds.top - work.top) - (work.bottom - bounds.bottom)), 1);

    // Asked to shrink below the minimum, the window stops at it.
    SetWindowPos(native, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The minimum applies to the client area, so the decorated window also ends at 800 by 600
    // logical, whatever its frame adds.
    GetClientRect(native, &client);
    EXPECT_EQ(width(client), scaled(800, dpi));
    EXPECT_EQ(height(client), scaled(600, dpi));
  }
}

TEST(AppWindowWindows, AFramelessWindowResizesFromItsEdgesOnly) {
  auto created = win32::AppWindow::create(main_window_config(false));
  ASSERT_TRUE(created) << created.error();
  auto& window = **created;
  window.show();
  HWND native = window.native();
  RECT bounds{};
  GetWindowRect(native, &bounds);
  // The midpoints keep the edge probes away from the corners, so each edge test hits a single
  // edge.
  const LONG middle_x = (bounds.left + bounds.right) / 2;
  const LONG middle_y = (bounds.top + bounds.bottom) / 2;

  struct Case {
    std::string where;
    POINT point;
    LRESULT hit;
  };
  // RECT right and bottom are one past the last pixel, so subtracting 2 lands one pixel inside; 40
  // px below the top must still count as content.
  const std::vector<Case> cases = {
      {"top-left corner", {bounds.left + 1, bounds.top + 1}, HTTOPLEFT},
      {"bottom-right corner", {bounds.right - 2, bounds.bottom - 2}, HTBOTTOMRIGHT},
      {"left edge", {bounds.left + 1, middle_y}, HTLEFT},
      {"top edge", {middle_x, bounds.top + 1}, HTTOP},
      {"right edge", {bounds.right - 2, middle_y}, HTRIGHT},
      {"middle", {middle_x, middle_y}, HTCLIENT},
      {"near the top, inside the band", {middle_x, bounds.top + 40}, HTCLIENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // The hit test is sent straight to the window, with the screen point packed into lParam as
    // WM_NCHITTEST expects.
    EXPECT_EQ(SendMessageW(native, WM_NCHITTEST, 0, MAKELPARAM(c.point.x, c.point.y)), c.hit);
  }

  // Maximized, there is nothing to resize: the whole window is content.
  window.toggle_maximize();
  ASSERT_TRUE(IsZoomed(native));
  // The pixel that reported HTTOPLEFT while restored must report HTCLIENT once the window is
  // maximized.
  EXPECT_EQ(SendMessageW(native, WM_NCHITTEST, 0, MAKELPARAM(bounds.left + 1, bounds.top + 1)),
            HTCLIENT);
  window.toggle_maximize();
  EXPECT_FALSE(IsZoomed(native));
}

TEST(AppWindowWindows, ClosingTheWindowEndsTheEventLoopWithStatusZero) {
  auto created = win32::AppWindow::create(main_window_config(false));
  ASSERT_TRUE(created) << created.error();
  auto& window = **created;
  window.show();
  HWND native = window.native();
  // The 32-character buffer holds this title; a longer title would be cut short and fail the
  // comparison.
  wchar_t title[32] = {};
  GetWindowTextW(native, title, 32);
  EXPECT_EQ(std::wstring(title), L"Orvane VPN");
  // Windows destroyed earlier in this process have posted their own quit.
  MSG stale{};
  // Leftover WM_QUIT messages are drained so that the check below can only find the quit this
  // window posts.
  while (PeekMessageW(&stale, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }

  // SendMessageW returns only after WM_CLOSE has been handled, so the destruction can be checked
  // at once.
  SendMessageW(native, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(native));
  EXPECT_EQ(window.native(), nullptr);
  MSG quit{};
  // WM_QUIT carries the exit status in wParam, and the loop must end with 0.
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0U);
}

}  // namespace
}  // namespace shell
