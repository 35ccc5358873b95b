// What the Win32 window reports about itself and its screen, and the desktop's known folders, in
// a real (Wine) window system.
#include <gtest/gtest.h>
#include <windows.h>

#include "shell/platform.hpp"
#include "win32/window.hpp"

namespace shell {
namespace {

// Builds a frameless, non-minimizable window and checks that state() agrees field by field with
// what Win32 itself reports for the same window.
TEST(WindowStateWindows, ReportsTheWindowAsTheWindowSystemHasIt) {
  auto created = win32::AppWindow::create(WindowConfig{.label = "main",
                                                       .title = "Orvane VPN",
                                                       .size = {940, 680},
                                                       .centered = true,
                                                       .decorations = false,
                                                       .minimizable = false});
  ASSERT_TRUE(created) << created.error();
  auto& window = **created;
  window.show();
  HWND native = window.native();
  // The DPI is read after show(), and the expected scale is that DPI over 96: at 144 DPI the scale
  // factor is 1.5.
  const UINT dpi = GetDpiForWindow(native);

  WindowState state = window.state();
  RECT bounds{};
  GetWindowRect(native, &bounds);
  EXPECT_EQ(state.title, "Orvane VPN");
  EXPECT_EQ(state.scale_factor, dpi / 96.0);
  // The inner size is the logical size scaled with MulDiv rounding: at 144 DPI, 940 * 144 / 96
  // gives 1410.
  EXPECT_EQ(state.inner.size.width, MulDiv(940, static_cast<int>(dpi), 96));
  EXPECT_EQ(state.inner.size.height, MulDiv(680, static_cast<int>(dpi), 96));
  // Frameless: the whole window is content.
  EXPECT_EQ(state.outer.position.x, bounds.left);
  EXPECT_EQ(state.outer.position.y, bounds.top);
  // With no frame, the inner and outer rectangles share their origin and width.
  EXPECT_EQ(state.inner.position.x, bounds.left);
  EXPECT_EQ(state.inner.size.width, state.outer.size.width);
  EXPECT_EQ(state.web_view.size.width, state.inner.size.width);
  EXPECT_TRUE(state.visible);
  EXPECT_FALSE(state.decorated);
  EXPECT_TRUE(state.resizable);
  EXPECT_FALSE(state.minimizable);
  EXPECT_FALSE(state.maximized);
  // The second toggle restores the window, so the monitor checks below run with the window no
  // longer maximized.
  window.toggle_maximize();
  EXPECT_TRUE(window.state().maximized);
  window.toggle_maximize();

  const Screen screen = window.screen();
  ASSERT_FALSE(screen.monitors.empty());
  // Both optionals must be set before the current index is dereferenced into the monitor list.
  ASSERT_TRUE(screen.primary && screen.current);
  const Monitor& current = screen.monitors[*screen.current];
  // Only the horizontal extent is checked: the window's left and right edges lie within the
  // current monitor.
  EXPECT_LE(current.bounds.position.x, state.outer.position.x);
  EXPECT_GE(current.bounds.position.x + current.bounds.size.width,
            state.outer.position.x + state.outer.size.width);
  POINT cursor{};
  GetCursorPos(&cursor);
  // The cursor is compared in the same screen pixels that GetCursorPos returns.
  EXPECT_EQ(screen.cursor, (Point{.x = cursor.x, .y = cursor.y}));
  // toggle_devtools is expected to return false for this window.
  EXPECT_FALSE(window.toggle_devtools());
}

TEST(WindowStateWindows, KnowsTheDesktopsFolders) {
  for (auto directory : {Directory::home, Directory::config, Directory::local_data, Directory::temp,
                         Directory::resource}) {
    auto folder = platform::known_directory(directory);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_TRUE(folder->is_absolute()) << folder->string();
  }
  // runtime is the one directory expected to fail, and it must fail with exactly this message.
  EXPECT_EQ(platform::known_directory(Directory::runtime).error(),
            "the runtime folder is not supported on this platform");
}

}  // namespace
}  // namespace shell
