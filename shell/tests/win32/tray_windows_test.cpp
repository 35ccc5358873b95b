// Tray icons and menus on the Win32 desktop, through the router as the page reaches them, against
// Wine's own taskbar notification area and menus: the taskbar's notifications and the user's
// picks (real keys in the system's menu loop) reach the page as its events.
#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs the base Windows types in front of it.
#include <shellapi.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shell/menu_shape.hpp"
#include "support/message_pump.hpp"
#include "support/page_calls.hpp"
#include "win32/menu_builder.hpp"
#include "win32/native_ui.hpp"
#include "win32/tray_icon.hpp"
#include "win32/window.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;

WindowConfig main_window() {
  // The label "main" is the page that SetUp attaches events for and that resources are looked up
  // under.
  return WindowConfig{.label = "main",
                      .title = "Orvane VPN",
                      .page = "index.html",
                      .size = {640, 480},
                      .centered = true,
                      .decorations = false};
}

// Keys for the next menu loop of this thread, which reads them from the queue.
void queue_keys(HWND window, std::initializer_list<WPARAM> keys) {
  // Posted, not sent, so they wait in the queue as down and up pairs until the menu loop started
  // by a later notify or pump reads them.
  for (const WPARAM key : keys) {
    PostMessageW(window, WM_KEYDOWN, key, 0);
    PostMessageW(window, WM_KEYUP, key, 0);
  }
}

// Whether the taskbar's notification area holds the icon of `window`.
bool in_notification_area(HWND window) {
  // NIM_MODIFY with only the identifying fields and no flags changes nothing, yet succeeds only
  // while an icon for this window and kIconId is present.
  NOTIFYICONDATAW probe{
      .cbSize = sizeof(NOTIFYICONDATAW), .hWnd = window, .uID = win32::TrayIcon::kIconId};
  return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

class TrayWindows : public PageCallsTest {
 protected:
  void SetUp() override {
    // Order matters: the window is shown, the native UI is attached to it and the router's
    // resources, events for "main" are collected, then tray and menu events are listened for with
    // handlers 1 and 2 and pumped through.
    auto created = win32::AppWindow::create(main_window());
    ASSERT_TRUE(created) << created.error();
    window = std::move(*created);
    window->show();
    auto attached = win32::Win32NativeUi::create(*window, shell.router().resources());
    ASSERT_TRUE(attached) << attached.error();
    desktop = std::move(*attached);
    shell.router().events().attach("main", [this](std::string message) {
      const Json parsed = Json::parse(message);
      // Only event and payload are kept, so the tests compare just those fields.
      events.push_back(Json{{"event", parsed["event"]}, {"payload", parsed["payload"]}});
    });
    ok("event.listen", {{"event", kTrayEvent}, {"handler", 1}});
    ok("event.listen", {{"event", kMenuEvent}, {"handler", 2}});
    pump();
  }

  void TearDown() override {
    // The desktop goes first, while the window it was attached to still exists.
    desktop.reset();
    window.reset();
  }

  // The hidden window the taskbar notifies for the tray icon `rid`.
  HWND icon_window(std::uint64_t rid) {
    // On a failed lookup the expectation fails and nullptr is returned; the cast also gives
    // nullptr when the native object is not a TrayIcon.
    auto tray = shell.router().resources().get<Tray>("main", rid);
    EXPECT_TRUE(tray) << tray.error();
    if (!tray) return nullptr;
    auto* icon = dynamic_cast<win32::TrayIcon*>((*tray)->native.get());
    return icon != nullptr ? icon->window() : nullptr;
  }
  // Sends what the taskbar sends for `event` on the icon, the pointer at `at`.
  static void notify(HWND icon, UINT event, POINT at = {}) {
    // The pointer is packed into wParam's two 16-bit words and the event and icon id into
    // lParam's; y = -3 is stored as 0xFFFD and must be read back signed to match.
    SendMessageW(icon, win32::TrayIcon::kCallbackMessage, MAKEWPARAM(at.x, at.y),
                 MAKELPARAM(event, win32::TrayIcon::kIconId));
  }

  // Empties the list, so each check sees only the events raised since the last call.
  std::vector<Json> take_events() { return std::exchange(events, {}); }
  static Json menu_event(const std::string& id) {
    return Json{{"event", kMenuEvent}, {"payload", {{"id", id}}}};
  }

  // A menu: Connect (Ctrl+Shift+C), a check item, a separator, a submenu with one item, Quit.
  std::uint64_t sample_menu() {
    const auto connect = item({{"kind", "MenuItem"},
                               {"id", "connect"},
                               {"text", "Connect & go"},
                               {"accelerator", "CmdOrCtrl+Shift+C"}});
    const auto kill_switch = item({{"kind", "Check"}, {"id", "kill"}, {"text", "Kill switch"}});
    const auto separator = item({{"kind", "Predefined"}, {"item", "Separator"}});
    const auto inner = item({{"kind", "MenuItem"}, {"id", "inner"}, {"text", "Inner"}});
    const auto more = item({{"kind", "Submenu"}, {"text", "More"}, {"items", {inner}}});
    const auto quit = item({{"kind", "Predefined"}, {"item", "Quit"}});
    return item({{"kind", "Menu"}, {"items", {connect, kill_switch, separator, more, quit}}});
  }

  std::unique_ptr<win32::AppWindow> window;
  std::unique_ptr<win32::Win32NativeUi> desktop;
  std::vector<Json> events;
};

TEST_F(TrayWindows, AnIconIsInTheNotificationAreaUntilItsResourceGoes) {
  // 16 values: 2 x 2 pixels of 4 RGBA bytes each.
  const Json pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255};
  const auto image = ok("image.new", {{"rgba", pixels}, {"width", 2}, {"height", 2}});
  const Json made = ok("tray.new", {{"id", "vpn"}, {"icon", image}, {"tooltip", "Disconnected"}});
  // tray.new answers [rid, id].
  const auto rid = made[0].get<std::uint64_t>();
  EXPECT_EQ(made[1], "vpn");
  HWND icon = icon_window(rid);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(in_notification_area(icon));

  // Changes reach the icon in place; a tooltip beyond what the area shows is cut, not refused.
  ok("tray.set_tooltip", {{"rid", rid}, {"tooltip", std::string(300, 'x')}});
  ok("tray.set_icon", {{"rid", rid}, {"icon", nullptr}});
  ok("tray.set_visible", {{"rid", rid}, {"visible", false}});
  ok("tray.set_visible", {{"rid", rid}, {"visible", true}});
  EXPECT_TRUE(in_notification_area(icon));

  // Closing the resource removes the icon and destroys its hidden window.
  ok("resources.close", {{"rid", rid}});
  EXPECT_FALSE(in_notification_area(icon));
  EXPECT_FALSE(IsWindow(icon));

  const auto second = ok("tray.new", {{"id", "second"}})[0].get<std::uint64_t>();
  HWND second_icon = icon_window(second);
  ok("tray.remove_by_id", {{"id", "second"}});
  EXPECT_FALSE(in_notification_area(second_icon));
}

TEST_F(TrayWindows, NoIconOutlivesTheDesktopNorThePage) {
  std::vector<HWND> icons;
  for (const char* id : {"a", "b"}) {
    icons.push_back(icon_window(ok("tray.new", {{"id", id}})[0].get<std::uint64_t>()));
  }
  // Forgetting the page drops all of its resources, and each tray icon with them.
  shell.router().resources().forget("main");
  for (HWND icon : icons) EXPECT_FALSE(in_notification_area(icon));

  HWND last = icon_window(ok("tray.new", {{"id", "c"}})[0].get<std::uint64_t>());
  ASSERT_TRUE(in_notification_area(last));
  // Dropping the desktop removes the icon still held.
  desktop.reset();
  EXPECT_FALSE(in_notification_area(last));
}

TEST_F(TrayWindows, TheTaskbarsNotificationsReachThePageAsTrayEvents) {
  const auto rid = ok("tray.new", {{"id", "vpn"}})[0].get<std::uint64_t>();
  HWND icon = icon_window(rid);
  const auto tray = [](Json payload) {
    payload["id"] = "vpn";
    return Json{{"event", kTrayEvent}, {"payload", payload}};
  };
  // x = 1850 and y = -3 check that a negative coordinate survives the 16-bit packing.
  const Json at = {{"x", 1850}, {"y", -3}};
  struct Case {
    UINT event;
    Json payload;
  };
  const std::vector<Case> cases = {
      {WM_LBUTTONDOWN, {{"type", "Click"}, {"button", "Left"}, {"buttonState", "Down"}}},
      {WM_LBUTTONUP, {{"type", "Click"}, {"button", "Left"}, {"buttonState", "Up"}}},
      {WM_RBUTTONUP, {{"type", "Click"}, {"button", "Right"}, {"buttonState", "Up"}}},
      {WM_MBUTTONDOWN, {{"type", "Click"}, {"button", "Middle"}, {"buttonState", "Down"}}},
      {WM_LBUTTONDBLCLK, {{"type", "DoubleClick"}, {"button", "Left"}}},
      {NIN_POPUPOPEN, {{"type", "Enter"}}},
      {NIN_POPUPCLOSE, {{"type", "Leave"}}},
  };
  for (const auto& c : cases) {
    // Every case sends the same point, so each expected payload gains the same position.
    notify(icon, c.event, POINT{1850, -3});
    Json expected = c.payload;
    expected["position"] = at;
    EXPECT_EQ(take_events(), std::vector<Json>{tray(expected)}) << c.event;
  }
  // Pointer moves and another icon's notifications are not this icon's events.
  notify(icon, WM_MOUSEMOVE);
  // The high word names icon id kIconId + 1, an icon this window does not own.
  SendMessageW(icon, win32::TrayIcon::kCallbackMessage, 0,
               MAKELPARAM(WM_LBUTTONUP, win32::TrayIcon::kIconId + 1));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(TrayWindows, APrimaryActionWithoutALeftClickMenuBringsTheWindowBack) {
  const auto menu = sample_menu();
  const auto rid =
      ok("tray.new", {{"menu", menu}, {"showMenuOnLeftClick", false}})[0].get<std::uint64_t>();
  ShowWindow(window->native(), SW_MINIMIZE);
  // Pumped so the minimize has taken effect before it is checked.
  pump();
  ASSERT_TRUE(IsIconic(window->native()));
  notify(icon_window(rid), NIN_SELECT);
  pump();
  EXPECT_FALSE(IsIconic(window->native()));
  EXPECT_TRUE(take_events().empty()) << "no menu opened, so nothing was picked";
}

TEST_F(TrayWindows, TheIconsMenuOpensOnItsNotificationsAndAPickReachesThePage) {
  const auto menu = sample_menu();
  const auto rid = ok("tray.new", {{"menu", menu}})[0].get<std::uint64_t>();
  HWND icon = icon_window(rid);

  // The context menu: the first entry.
  queue_keys(icon, {VK_DOWN, VK_RETURN});
  notify(icon, WM_CONTEXTMENU, POINT{100, 100});
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("connect")});

  // A left click opens it too, by default: the check item, which changes its mark.
  queue_keys(icon, {VK_DOWN, VK_DOWN, VK_RETURN});
  notify(icon, NIN_SELECT, POINT{100, 100});
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("kill")});
  // menu.get answers an object whose rid is the item with that id.
  const auto kill_switch = ok("menu.get", {{"rid", menu}, {"id", "kill"}})["rid"];
  EXPECT_EQ(ok("menu.is_checked", {{"rid", kill_switch}}), true);

  // Dismissed, it sends nothing.
  queue_keys(icon, {VK_ESCAPE});
  notify(icon, WM_CONTEXTMENU, POINT{100, 100});
  EXPECT_TRUE(take_events().empty());

  // The menu is drawn as the model is when it opens: an item appended since is there.
  const auto later = item({{"kind", "MenuItem"}, {"id", "later"}, {"text", "Later"}});
  ok("menu.append", {{"rid", menu}, {"items", {later}}});
  // Up from no selection wraps to the last entry, now the appended item.
  queue_keys(icon, {VK_UP, VK_RETURN});
  notify(icon, WM_CONTEXTMENU, POINT{100, 100});
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("later")});
}

// Runs `work` once from this thread's message loop, after `delay`: inside whatever modal loop
// runs then, as a page call arrives while a menu is open.
void run_soon(std::function<void()> work, UINT delay = 100) {
  // One job at a time: a second call before the timer fires replaces the first; exchange empties
  // pending before running it, so the job may call run_soon again.
  static std::function<void()> pending;
  pending = std::move(work);
  // With no window and id 0, SetTimer makes a new timer id, which the callback receives and kills
  // so it fires once; the lambda captures nothing, so it converts to TIMERPROC.
  SetTimer(nullptr, 0, delay, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::exchange(pending, {})();
  });
}

TEST_F(TrayWindows, AnIconClosedWhileItsMenuIsOpenGoesAndNothingIsPicked) {
  const auto menu = sample_menu();
  const auto rid = ok("tray.new", {{"menu", menu}})[0].get<std::uint64_t>();
  HWND icon = icon_window(rid);
  // This runs inside the menu loop entered by notify below: the icon is closed, then keys are
  // queued to its now-closed window.
  run_soon([&] {
    ok("resources.close", {{"rid", rid}});
    queue_keys(icon, {VK_DOWN, VK_RETURN});
  });
  notify(icon, WM_CONTEXTMENU, POINT{100, 100});
  pump();
  EXPECT_FALSE(IsWindow(icon));
  EXPECT_FALSE(in_notification_area(icon));
  // The menu went with its owner, or took the keys: either way, the model's item is still the
  // one the page sees.
  for (const auto& event : take_events()) EXPECT_EQ(event, menu_event("connect"));
}

TEST_F(TrayWindows, APopupOpensOverTheWindowAfterTheAnswerAndItsSubmenusPickToo) {
  const auto menu = sample_menu();
  EXPECT_EQ(ok("menu.popup", {{"rid", menu}, {"at", {{"x", 10}, {"y", 20}}}}), nullptr);
  // menu.popup answers null at once; the menu opens only when pump runs the loop.
  EXPECT_TRUE(take_events().empty()) << "opens only when the loop runs";
  // Down to More (the separator is passed over), into it, its one item.
  queue_keys(window->native(), {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN});
  pump();
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("inner")});

  // At the pointer, when no place is given.
  ok("menu.popup", {{"rid", menu}});
  queue_keys(window->native(), {VK_DOWN, VK_RETURN});
  pump();
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("connect")});

  ShowWindow(window->native(), SW_HIDE);
  // Hiding the window makes a popup an error.
  EXPECT_EQ(error("menu.popup", {{"rid", menu}}), "the window is not shown, so no menu can pop up");
}

TEST_F(TrayWindows, APopupAskedForWhileOneIsOpenTakesItsPlace) {
  const auto first = sample_menu();
  const auto other = item({{"kind", "MenuItem"}, {"id", "other"}, {"text", "Other"}});
  const auto second = item({{"kind", "Menu"}, {"items", {other}}});
  ok("menu.popup", {{"rid", first}});
  // After 100 ms, inside the first popup's loop, the second popup is asked for and the keys pick
  // its only item; pump's 1000 ms leaves room for the timer.
  run_soon([&] {
    ok("menu.popup", {{"rid", second}});
    queue_keys(window->native(), {VK_DOWN, VK_RETURN});
  });
  pump(1000ms);
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("other")});
}

TEST_F(TrayWindows, QuitFromAMenuEndsTheLoopWithStatusZeroAsClosingDoes) {
  const auto menu = sample_menu();
  ok("menu.popup", {{"rid", menu}});
  // Up wraps to Quit, the last entry.
  queue_keys(window->native(), {VK_UP, VK_RETURN});
  const Pumped pumped = pump();
  EXPECT_TRUE(pumped.quit);
  EXPECT_EQ(pumped.status, 0U);
  // Closing the window left native() null.
  EXPECT_EQ(window->native(), nullptr) << "the window was closed";
  EXPECT_TRUE(take_events().empty()) << "a predefined item sends no event";
}

// What the clipboard holds as text.
std::wstring clipboard_text() {
  std::wstring text;
  // If the clipboard cannot be opened the text is empty; the locked pointer is copied before
  // unlocking.
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEST_F(TrayWindows, EditItemsActOnWhatHasTheKeyboardFocus) {
  // An edit child holding "tunnel", focused with all text selected (EM_SETSEL 0, -1), and an
  // emptied clipboard, so "tunnel" there shows Copy acted on the focus.
  HWND edit = CreateWindowExW(0, L"EDIT", L"tunnel", WS_CHILD | WS_VISIBLE, 0, 0, 200, 24,
                              window->native(), nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SetForegroundWindow(window->native());
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  const auto copy = item({{"kind", "Predefined"}, {"item", "Copy"}});
  const auto menu = item({{"kind", "Menu"}, {"items", {copy}}});
  ok("menu.popup", {{"rid", menu}});
  queue_keys(window->native(), {VK_DOWN, VK_RETURN});
  pump(500ms);
  EXPECT_EQ(clipboard_text(), L"tunnel");
  EXPECT_TRUE(take_events().empty()) << "a predefined item sends no event";
}

TEST_F(TrayWindows, TheNativeMenuIsDrawnFromTheModel) {
  const auto image =
      ok("image.new", {{"rgba", Json::array({0, 0, 255, 255})}, {"width", 1}, {"height", 1}});
  const auto icon = item({{"kind", "Icon"}, {"id", "icon"}, {"text", "Shield"}, {"icon", image}});
  const auto off = item({{"kind", "MenuItem"}, {"text", "Off"}, {"enabled", false}});
  const auto checked = item({{"kind", "Check"}, {"text", "On"}, {"checked", true}});
  const auto outer = sample_menu();
  ok("menu.append", {{"rid", outer}, {"items", {icon, off, checked}}});
  auto model = shell.router().resources().get<MenuItem>("main", outer);
  ASSERT_TRUE(model);
  const auto menu = win32::NativeMenu::build(**model, shell.router().resources());
  HMENU handle = menu.handle();
  // 8 = the 5 entries of sample_menu plus the 3 appended.
  ASSERT_EQ(GetMenuItemCount(handle), 8);

  const auto text = [&](UINT position) {
    wchar_t buffer[64] = {};
    GetMenuStringW(handle, position, buffer, 64, MF_BYPOSITION);
    return std::wstring(buffer);
  };
  const auto info = [&](UINT position) {
    MENUITEMINFOW entry{.cbSize = sizeof(MENUITEMINFOW),
                        .fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_BITMAP};
    GetMenuItemInfoW(handle, position, TRUE, &entry);
    return entry;
  };
  // A single & marks a mnemonic in menu text, so a literal one is doubled; the accelerator follows
  // a tab.
  EXPECT_EQ(text(0), L"Connect && go\tCtrl+Shift+C");
  EXPECT_EQ(text(1), L"Kill switch");
  // The check item was made without a check.
  EXPECT_EQ(info(1).fState & MFS_CHECKED, 0U);
  EXPECT_NE(info(2).fType & MFT_SEPARATOR, 0U);
  ASSERT_NE(info(3).hSubMenu, nullptr);
  EXPECT_EQ(GetMenuItemCount(info(3).hSubMenu), 1);
  EXPECT_EQ(text(4), L"Quit");
  EXPECT_EQ(text(5), L"Shield");
  EXPECT_NE(info(5).hbmpItem, nullptr);
  EXPECT_NE(info(6).fState & MFS_DISABLED, 0U);
  EXPECT_NE(info(7).fState & MFS_CHECKED, 0U);

  struct Case {
    const char* accelerator;
    std::wstring text;
  };
  // Input case does not matter, Plus shows as +, and Shift comes before Win.
  for (const auto& c : std::vector<Case>{{"Alt+F4", L"Alt+F4"},
                                         {"CmdOrCtrl+Plus", L"Ctrl++"},
                                         {"Super+Shift+Delete", L"Shift+Win+Del"},
                                         {"ctrl+pageup", L"Ctrl+PgUp"}}) {
    auto parsed = parse_accelerator(c.accelerator);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(win32::accelerator_text(*parsed), c.text) << c.accelerator;
  }
}

// A submenu shared twice, filled after the menu became the tray's: each append passes its own
// check, and the menu then shows more than it may. It opens cut short, its own items whole.
TEST_F(TrayWindows, AMenuGrownPastItsBoundsOpensCutShortWithItsOwnItemsWhole) {
  const auto shared = item({{"kind", "Submenu"}, {"text", "Servers"}});
  const auto last = item({{"kind", "MenuItem"}, {"id", "last"}, {"text", "Last"}});
  const auto menu = item({{"kind", "Menu"}, {"items", {shared, shared, last}}});
  const auto rid = ok("tray.new", {{"menu", menu}})[0].get<std::uint64_t>();
  Json servers = Json::array();
  // Each append fits its own bound, but shared appears twice, so the total passes
  // kMaxShownEntries.
  for (std::size_t n = 0; n < kMaxMenuItems; ++n) servers.push_back(item({{"kind", "MenuItem"}}));
  ok("menu.append", {{"rid", shared}, {"items", servers}});

  auto model = shell.router().resources().get<MenuItem>("main", menu);
  ASSERT_TRUE(model);
  const auto built = win32::NativeMenu::build(**model, shell.router().resources());
  const auto submenu_size = [&](UINT position) {
    return GetMenuItemCount(GetSubMenu(built.handle(), int(position)));
  };
  ASSERT_EQ(GetMenuItemCount(built.handle()), 3);
  EXPECT_EQ(submenu_size(0), int(kMaxMenuItems));
  // The second copy gets what is left: kMaxShownEntries, less the 3 top-level entries, less the
  // first copy's kMaxMenuItems.
  EXPECT_EQ(submenu_size(1), int(kMaxShownEntries - 3 - kMaxMenuItems));

  HWND icon = icon_window(rid);
  // Up wraps to "last", whole because only the second submenu copy was cut.
  queue_keys(icon, {VK_UP, VK_RETURN});
  notify(icon, WM_CONTEXTMENU, POINT{100, 100});
  EXPECT_EQ(take_events(), std::vector<Json>{menu_event("last")});
}

TEST_F(TrayWindows, ArgumentsAndIdsAreCheckedBeforeTheDesktopIsAsked) {
  const auto menu = sample_menu();
  const auto leaf = ok("menu.get", {{"rid", menu}, {"id", "connect"}})["rid"];
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"tray.set_icon",
       {{"rid", 999}, {"icon", nullptr}},
       "there is no resource with id 999 (never handed out, or closed)"},
      {"tray.new",
       {{"menu", leaf}},
       "invalid args `menu` for command `tray.new`: a tray icon's menu must be a Menu"},
      {"tray.remove_by_id", {{"id", "none"}}, "there is no tray icon \"none\""},
  };
  // Errors are compared whole.
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.args), c.error) << c.command;
  // An unknown id answers null here, not an error.
  EXPECT_EQ(ok("tray.get_by_id", {{"id", "none"}}), nullptr);
}

// Called with no arguments while the desktop runs, every operation on images, menus, tray icons and
// resources answers its result or an error of its own, never "not found".
TEST_F(TrayWindows, EveryObjectOperationAnswersForItselfWithTheDesktopPresent) {
  // Each permission of the first capability is called with no arguments and kept only if its group
  // before the first dot is one of the four.
  for (const auto& name : config.capabilities.front().permissions) {
    const std::string group = name.substr(0, name.find('.'));
    if (group != "image" && group != "menu" && group != "tray" && group != "resources") continue;
    const std::string answer = shell.call(name);
    EXPECT_NE(answer, "unanswered") << name;
    // No answer may contain a quoted message beginning "Command ", and an invalid-args answer must
    // name the command it belongs to.
    EXPECT_EQ(answer.find("\"Command "), std::string::npos) << name << ": " << answer;
    if (answer.find("\"invalid args") != std::string::npos) {
      EXPECT_NE(answer.find("for command `" + name + "`"), std::string::npos) << answer;
    }
  }
  // Pumped afterwards so work posted by the calls runs before TearDown.
  pump();
}

}  // namespace
}  // namespace shell
