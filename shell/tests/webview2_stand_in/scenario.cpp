// What the stand-in plays once the host has loaded its page: the page's calls, requests, frames
// and navigations, each followed by what the host must have done. It reports "N passed, N failed"
// on standard error and then closes the window, which ends the program.
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "runtime.hpp"

namespace stand_in {

namespace {

using Json = nlohmann::json;

constexpr wchar_t kIdentifier[] = L"dar.udarurizi.vorerer";
constexpr wchar_t kRecordKey[] = L"Software\\OrvaneStandIn";
constexpr wchar_t kMailtoCommand[] = L"mailto\\shell\\open\\command";
constexpr UINT kTick = 100;
constexpr int kPatience = 60;  // ticks a step may wait for what it expects

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  }
}

bool dev_build() {
  return record().navigations.front().starts_with(L"http://localhost:1420/");
}

std::wstring app_page() {
  return record().navigations.front();
}

std::wstring app_origin() {
  return dev_build() ? L"http://localhost:1420" : L"app://localhost";
}

// The answers the host posted to message `number`, or its refusal.
std::optional<Json> answers_to(int number) {
  const std::string head = "a" + std::to_string(number) + ":";
  for (const auto& posted : record().posted) {
    if (posted.starts_with(head)) return Json::parse(posted.substr(head.size()), nullptr, false);
  }
  return std::nullopt;
}

std::optional<std::string> refusal_of(int number) {
  const std::string head = "r" + std::to_string(number) + ":";
  for (const auto& posted : record().posted) {
    if (posted.starts_with(head)) return posted.substr(head.size());
  }
  return std::nullopt;
}

std::vector<Json> events_posted() {
  std::vector<Json> events;
  for (const auto& posted : record().posted) {
    if (posted.starts_with("e")) events.push_back(Json::parse(posted.substr(1), nullptr, false));
  }
  return events;
}

int next_message = 1;

// Sends calls as the page's bridge does and returns the answers, which the host gives at once for
// every call that needs no other thread.
std::optional<Json> call(const Json& calls) {
  const int number = next_message++;
  post_from(app_page(), utf16(std::to_string(number) + ":" + calls.dump()));
  return answers_to(number);
}

RECT client_rect() {
  RECT client{};
  GetClientRect(record().parent, &client);
  return client;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The app's window is frameless and resizable: restored, the page leaves the resize band free.
int resize_band() {
  const UINT dpi = GetDpiForWindow(record().parent);
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

RECT expected_view_bounds() {
  RECT client = client_rect();
  if (IsZoomed(record().parent) == FALSE) InflateRect(&client, -resize_band(), -resize_band());
  return client;
}

std::optional<std::wstring> opened_address() {
  wchar_t value[512] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kRecordKey, L"opened", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

// Addresses the opener hands to the system end up recorded in the registry: the mailto handler is
// reg.exe for the length of the scenario.
class MailtoRecorder {
 public:
  MailtoRecorder() {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, kMailtoCommand, nullptr, RRF_RT_REG_SZ, nullptr, value,
                     &size) == ERROR_SUCCESS) {
      before_ = value;
    }
    const std::wstring command =
        L"C:\\windows\\system32\\reg.exe add HKCU\\Software\\OrvaneStandIn /v opened /d \"%1\" /f";
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kMailtoCommand, nullptr, REG_SZ, command.c_str(),
                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
  }
  ~MailtoRecorder() {
    if (before_) {
      RegSetKeyValueW(HKEY_CLASSES_ROOT, kMailtoCommand, nullptr, REG_SZ, before_->c_str(),
                      static_cast<DWORD>((before_->size() + 1) * sizeof(wchar_t)));
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
  }
  MailtoRecorder(const MailtoRecorder&) = delete;
  MailtoRecorder& operator=(const MailtoRecorder&) = delete;

 private:
  std::optional<std::wstring> before_;
};

void set_up_checks() {
  const Record& r = record();
  const bool dev = dev_build();
  check(r.user_data.ends_with(std::wstring(L"\\") + kIdentifier),
        "user data in the identifier's folder: " + utf8(r.user_data));
  const std::vector<std::pair<std::string, BOOL>> settings = {
      {"IsWebMessageEnabled", TRUE},
      {"AreHostObjectsAllowed", FALSE},
      {"AreDefaultScriptDialogsEnabled", FALSE},
      {"IsStatusBarEnabled", FALSE},
      {"IsZoomControlEnabled", FALSE},
      {"AreDevToolsEnabled", dev ? TRUE : FALSE},
      {"AreDefaultContextMenusEnabled", dev ? TRUE : FALSE},
      {"AreBrowserAcceleratorKeysEnabled", dev ? TRUE : FALSE},
  };
  for (const auto& [name, value] : settings) {
    const auto found = r.settings.find(name);
    check(found != r.settings.end() && found->second == value, "setting " + name);
  }
  check(r.scripts.size() == 1, "one document script");
  if (!r.scripts.empty()) {
    const std::wstring& script = r.scripts.front();
    check(script.starts_with(L"\"use strict\";\nif (window.top === window && location.protocol + "
                             L"\"//\" + location.host === \"" +
                             app_origin() + L"\")"),
          "the scripts are strict and run only in the app's top document");
    check(script.find(L"Object.defineProperty(window, \"orvane\"") != std::wstring::npos &&
              script.find(L"webview.postMessage(") != std::wstring::npos,
          "the bridge and its transport are injected");
  }
  for (IUnknown* handler : std::initializer_list<IUnknown*>{
           r.message.Get(), r.navigation_starting.Get(), r.navigation_completed.Get(),
           r.content_loading.Get(), r.new_window.Get(), r.resource_requested.Get(),
           r.download_starting.Get(), r.script_dialog.Get(), r.basic_authentication.Get(),
           r.external_scheme.Get(), r.frame_navigation_starting.Get(), r.frame_created.Get()}) {
    if (handler == nullptr) continue;
    handler->AddRef();
    check(handler->Release() == 1, "the host keeps no reference to a handler it registered");
  }
  check(r.navigations.size() == 1 && r.navigations.front() == app_origin() + L"/index.html",
        "the page source is loaded: " + utf8(r.navigations.front()));
  check(r.visible, "the web view is shown");
  check(!r.bounds.empty() && same(r.bounds.back(), expected_view_bounds()),
        "the web view fills the client area but the resize band");
  check(IsWindowVisible(r.parent) != FALSE, "the window is shown once the page is loading");
  if (dev) {
    check(r.filters.empty() && r.scheme.empty(), "no page scheme from a development server");
  } else {
    check(r.filters == std::vector<std::wstring>{L"app://localhost/*"}, "page requests filtered");
    check(r.scheme == L"app" && r.scheme_secure && r.scheme_has_authority &&
              r.scheme_origins == std::vector<std::wstring>{L"app://localhost"},
          "the page scheme is registered as secure, with a host, for the app alone");
  }
}

void page_file_checks() {
  struct Case {
    std::wstring uri;
    int status;
    std::string type;
    std::string body;
  };
  const std::vector<Case> cases = {
      {L"app://localhost/index.html", 200, "text/html", "<!doctype html><title>stand-in</title>\n"},
      {L"app://localhost/", 200, "text/html", "<!doctype html><title>stand-in</title>\n"},
      {L"app://localhost/assets/app.js?v=1#top", 200, "text/javascript", "export const a = 1;\n"},
      {L"app://localhost/missing.html", 404, "", ""},
      {L"app://localhost/../secret.txt", 404, "", ""},
      {L"app://localhost/%2e%2e/secret.txt", 404, "", ""},
      {L"app://localhost/assets/..%2f..%2fsecret.txt", 404, "", ""},
      {L"app://localhost/%2fetc%2fpasswd", 404, "", ""},
      {L"app://other/index.html", 404, "", ""},
  };
  for (const auto& c : cases) {
    const Response response = request(c.uri);
    const std::string name = "page file " + utf8(c.uri);
    check(response.status == c.status, name + ": status " + std::to_string(response.status));
    check(response.body.find("secret") == std::string::npos, name + ": nothing outside dist");
    check(response.body_references == 2,
          name + ": the host keeps no reference to the body it handed over");
    if (c.status == 200) {
      check(response.body == c.body, name + ": body");
      check(response.headers.find("Content-Type: " + c.type) != std::string::npos &&
                response.headers.find("X-Content-Type-Options: nosniff") != std::string::npos,
            name + ": headers " + response.headers);
    }
  }
}

void call_checks() {
  const auto answers = call(Json::array({
      Json::array({1, "get_connection_status", 0, Json::object()}),
      Json::array({2, "get_system_diagnostics", 0, Json::object()}),
      Json::array({3, "no_such_command", 0, Json::object()}),
      Json::array({4, "window.minimize", 0, Json::object()}),
      Json::array({5, "webview.size", 0, Json::object()}),
      Json::array({6, "connect_tunnel", 0, Json{{"serverId", 1}}}),
      Json::array({7, "app.bundle_type", 0, Json::object()}),
  }));
  check(answers && answers->is_array() && answers->size() == 7, "a batch is answered whole");
  if (!answers || !answers->is_array() || answers->size() != 7) return;
  const Json& a = *answers;
  for (int index = 0; index < 7; ++index) {
    check(a[index][0] == index + 1, "answers in the order of the calls");
  }
  check(a[0][1] == 1 && a[0][2].contains("state"), "get_connection_status answered");
  check(a[1][1] == 1 && a[1][2]["os"] == "windows", "diagnostics report os windows");
  check(a[2][1] == 0 && a[2][2] == "Command no_such_command not found", "unknown command");
  check(a[3][1] == 0 && a[3][2] == "Command window.minimize not allowed by ACL", "ACL refusal");
  const RECT bounds = record().bounds.back();
  check(a[4][1] == 1 && a[4][2]["width"] == bounds.right - bounds.left &&
            a[4][2]["height"] == bounds.bottom - bounds.top,
        "webview.size from the controller: " + a[4].dump());
  check(a[5][1] == 0 && a[5][2].is_string(), "argument errors reach the page: " + a[5].dump());
  check(a[6][1] == 1 && a[6][2] == "nsis", "bundle type of the Windows build");

  const int malformed = next_message++;
  post_from(app_page(), utf16(std::to_string(malformed) + ":[[1,"));
  check(refusal_of(malformed).has_value(), "a malformed message is refused whole");

  const auto before = record().posted.size();
  for (const std::wstring source : {L"https://evil.example/index.html", L"app://other/index.html",
                                    L"http://localhost:1421/index.html", L"about:blank"}) {
    post_from(source, L"90:[[1,\"get_connection_status\",0,{}]]");
    post_from(source, L"91:[[1,\"get_connection_status\",0,{}]]");
  }
  post_from(app_page(), L"not a message");
  check(record().posted.size() == before, "messages from other origins get nothing");
}

void event_checks() {
  const auto listened = call(Json::array({
      Json::array({20, "event.listen", 0, Json{{"event", "ping"}, {"handler", 7}}}),
      Json::array({21, "event.listen", 0, Json{{"event", "shell:file-drop"}, {"handler", 8}}}),
      Json::array({22, "event.emit", 0, Json{{"event", "ping"}, {"payload", 42}}}),
  }));
  check(listened && (*listened)[0][1] == 1 && (*listened)[2][1] == 1, "listen and emit answered");
  auto events = events_posted();
  check(events.size() == 1 && events.front()["event"] == "ping" &&
            events.front()["payload"] == 42 && events.front()["listeners"][0][1] == 7,
        "an emitted event reaches the page's listener");

  post_from(app_page(), L"d30,40", {L"C:\\users\\a.txt", L"C:\\users\\b c.txt"});
  events = events_posted();
  check(events.size() == 2 && events.back()["event"] == "shell:file-drop" &&
            events.back()["payload"] == Json{{"paths", {"C:\\users\\a.txt", "C:\\users\\b c.txt"}},
                                             {"position", {{"x", 30}, {"y", 40}}}},
        "dropped files arrive as the file-drop event");

  const auto tray = call(Json::array({Json::array({24, "tray.new", 0, Json{{"id", "vpn"}}})}));
  check(tray && (*tray)[0][1] == 1, "the page makes its tray icon: " + (tray ? tray->dump() : ""));
  content_loading();
  call(Json::array({Json::array({23, "event.emit", 0, Json{{"event", "ping"}}})}));
  check(events_posted().size() == 2, "a new document drops the old page's listeners");
  const auto again = call(Json::array({Json::array({25, "tray.new", 0, Json{{"id", "vpn"}}})}));
  check(again && (*again)[0][1] == 1,
        "a new document drops the old page's tray icon and makes its own: " +
            (again ? again->dump() : ""));
}

void policy_checks() {
  check(navigation_cancelled(L"https://evil.example/login", false) &&
            navigation_cancelled(L"https://evil.example/login", true) &&
            navigation_cancelled(L"http://localhost:1421/", true),
        "the main frame never navigates to another origin");
  check(!navigation_cancelled(app_page(), false), "the app's own page reloads");
  check(download_cancelled(), "downloads are cancelled");
  for (const auto kind :
       {COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION,
        COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ}) {
    check(permission_asked(kind) == COREWEBVIEW2_PERMISSION_STATE_DENY,
          "a page's permission request is denied: kind " + std::to_string(kind));
  }
  check(!dialog_accepted_from(L"https://evil.example/frame.html"),
        "dialogs of other origins are refused");
}

// What the runtime would do on its own for any page, refused: a server's sign-in box, a program
// started for a scheme, and frames taken anywhere but the web or the app's own pages, at any depth.
void runtime_default_checks() {
  check(authentication_cancelled(L"https://evil.example/private"),
        "a server's request for credentials is cancelled");
  const bool newest = playing() != "fewer-interfaces";
  check(external_launch_cancelled(L"ms-settings:privacy") == newest,
        newest ? "no program is started for another scheme"
               : "a runtime without the external-scheme event still runs the app");
  check(record().settings.contains("IsPinchZoomEnabled") == newest &&
            record().settings.contains("IsSwipeNavigationEnabled") == newest &&
            !record().settings["IsPinchZoomEnabled"] &&
            !record().settings["IsSwipeNavigationEnabled"],
        "pinch zoom and swipe navigation are off where the runtime has them");

  const auto frame = frame_created(nullptr);
  const auto inner = frame_created(frame.Get());
  struct Case {
    std::wstring uri;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {L"https://example.com/embed", true},
      {L"http://example.com/embed", true},
      {app_origin() + L"/frame.html", true},
      {L"file:///C:/Windows/win.ini", false},
      {L"javascript:alert(1)", false},
      {L"data:text/html,<script>alert(1)</script>", false},
      {L"about:blank", false},
      {L"ms-settings:privacy", false},
      {L"mailto:someone@example.com", false},
  };
  for (const auto& c : cases) {
    for (ICoreWebView2Frame* each : {frame.Get(), inner.Get()}) {
      const auto outcome = frame_navigation(each, c.uri);
      const std::string name = (each == frame.Get() ? "a frame" : "a frame in a frame") +
                               std::string(" navigating to ") + utf8(c.uri);
      check(outcome.cancelled == !c.allowed, name);
      // Each of the two events refuses on its own: a runtime may raise either alone.
      check(outcome.cancelled_by_view == !c.allowed, name + ", through the view's event");
      check(outcome.cancelled_by_frame == !c.allowed, name + ", through the frame's own event");
    }
  }
  check(frame_destroyed(inner.Get()) == 0 && frame_destroyed(frame.Get()) == 0,
        "a destroyed frame keeps none of the host's handlers");
}

void devtools_checks() {
  const auto answers =
      call(Json::array({Json::array({30, "webview.toggle_devtools", 0, Json::object()})}));
  if (dev_build()) {
    check(answers && (*answers)[0][1] == 1 && record().devtools_opened == 1,
          "developer tools open in a development build");
  } else {
    check(answers && (*answers)[0][1] == 0 && record().devtools_opened == 0,
          "no developer tools in a release build");
  }
}

struct Step {
  std::string name;
  std::function<bool()> run;  // true once done; called again every tick until then
};

// What the host's gesture script posts for `gesture`, read out of the document script as the
// runtime would run it: "g<secret>:<gesture>".
std::wstring gesture_message(std::wstring_view gesture) {
  static const std::wregex kHead(L"\"(g[0-9a-f]{32}:)\"\\);\n");
  std::wsmatch found;
  if (!std::regex_search(record().scripts.back(), found, kHead)) return L"";
  return found[1].str() + std::wstring(gesture);
}

// What the host's dialog wrappers start the app's dialog texts with, read out of the document
// script: "<secret>:".
std::wstring dialog_mark() {
  static const std::wregex kMark(L", \"([0-9a-f]{32}:)\"\\);\n");
  std::wsmatch found;
  if (!std::regex_search(record().scripts.back(), found, kMark)) return L"";
  return found[1].str();
}

// The text of a message box the host shows on this thread, which is then answered with OK.
std::optional<std::wstring> answer_message_box() {
  HWND box = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) {
        std::array<wchar_t, 16> name{};
        GetClassNameW(window, name.data(), static_cast<int>(name.size()));
        if (std::wstring_view(name.data()) != L"#32770" || IsWindowVisible(window) == FALSE) {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return std::nullopt;
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM into) {
        std::array<wchar_t, 16> name{};
        GetClassNameW(child, name.data(), static_cast<int>(name.size()));
        if (_wcsicmp(name.data(), L"Static") != 0) return TRUE;
        std::array<wchar_t, 256> line{};
        GetWindowTextW(child, line.data(), static_cast<int>(line.size()));
        *reinterpret_cast<std::wstring*>(into) += line.data();
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return text;
}

// Only the dialogs the app's top document marked reach the person, with the text it asked with;
// the address the runtime names for a dialog decides nothing.
std::vector<Step> dialog_steps() {
  struct Case {
    std::string name;
    std::wstring uri;
    COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
    std::wstring message;  // after the mark, for a marked one
    bool marked;
    bool shown;
  };
  struct Watch {
    std::vector<Case> cases;
    std::size_t at = 0;
    int waited = 0;
    std::shared_ptr<DialogOutcome> outcome;
    std::optional<std::wstring> shown;
  };
  auto watch = std::make_shared<Watch>();
  watch->cases = {
      {"an unmarked alert naming the app's page", L"", COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT,
       L"hello", false, false},
      {"an unmarked confirm naming the app's page", L"", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM,
       L"Leave?", false, false},
      {"a marked confirm", L"", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, L"Connect now?", true,
       true},
      {"a marked alert", L"", COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, L"Connected", true, true},
      {"a marked prompt, which has no box", L"", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, L"Name?",
       true, false},
      {"an unmarked alert of another origin", L"https://evil.example/frame.html",
       COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, L"hello", false, false},
  };
  return {{"dialogs", [watch]() mutable {
             Watch& w = *watch;
             if (w.at == w.cases.size()) return true;
             const Case& c = w.cases[w.at];
             if (!w.outcome) {
               // Boxes the host shows are answered from the loop, also from inside a box's own.
               auto closer = std::make_shared<std::function<void()>>();
               *closer = [watch, closer, at = w.at] {
                 if (watch->at != at) return;
                 if (auto text = answer_message_box()) watch->shown = text;
                 later(50, *closer);
               };
               later(50, *closer);
               const std::wstring uri = c.uri.empty() ? app_page() : c.uri;
               w.outcome =
                   dialog_opening(uri, c.kind, (c.marked ? dialog_mark() : L"") + c.message);
               return false;
             }
             if ((!w.outcome->settled || (c.shown && !w.shown)) && ++w.waited < 10) return false;
             check(w.outcome->settled, c.name + ": answered");
             check(w.shown.has_value() == c.shown, c.name + (c.shown ? ": shown" : ": refused"));
             if (c.shown && w.shown) {
               check(*w.shown == c.message,
                     c.name + ": shown with the page's own text, not the mark: " + utf8(*w.shown));
             }
             if (c.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM) {
               check(w.outcome->accepted == c.shown, c.name + ": answered as the person did");
             }
             ++w.at;
             w.waited = 0;
             w.outcome.reset();
             w.shown.reset();
             return false;
           }}};
}

RECT window_rect() {
  RECT rect{};
  GetWindowRect(record().parent, &rect);
  return rect;
}

// A person's gestures reach the window only through the host's own script; page script,
// which shares the document's world, cannot post them without the script's secret.
std::vector<Step> gesture_steps() {
  return {
      {"gesture script",
       [] {
         const std::wstring& script = record().scripts.front();
         check(script.find(L"[data-orvane-drag-region]") != std::wstring::npos &&
                   script.find(L"SHELL_GLOBAL") == std::wstring::npos,
               "the gesture script is injected, its marks named after the page global");
         check(gesture_message(L"close").size() == std::wstring_view(L"g:close").size() + 32,
               "gestures carry a 128-bit secret");
         ShowWindow(record().parent, SW_RESTORE);
         return true;
       }},
      {"forged gestures",
       [] {
         const std::wstring secret = gesture_message(L"");
         std::wstring wrong = secret;
         wrong[1] = wrong[1] == L'0' ? L'1' : L'0';
         for (const std::wstring& message :
              {std::wstring(L"gclose"), std::wstring(L"g:close"), wrong + L"close",
               secret.substr(0, secret.size() - 2) + L":close", secret + L"close ",
               secret + L"quit"}) {
           post_from(app_page(), message);
         }
         post_from(L"https://evil.example/index.html", gesture_message(L"close"));
         post_from(L"https://evil.example/index.html", gesture_message(L"minimize"));
         return true;
       }},
      {"forged gestures change nothing",
       [] {
         check(IsWindow(record().parent) != FALSE && IsIconic(record().parent) == FALSE,
               "gestures without the secret or from another origin are not read");
         return true;
       }},
      {"move without a held button",
       [before = RECT{}, waited = 0]() mutable {
         if (waited++ == 0) {
           before = window_rect();
           post_from(app_page(), gesture_message(L"move"));
           return false;
         }
         if (waited < 5) return false;
         check(same(window_rect(), before), "a move gesture with no button held moves nothing");
         return true;
       }},
      {"maximise",
       [] {
         post_from(app_page(), gesture_message(L"toggle-maximize"));
         return true;
       }},
      {"restore",
       [] {
         check(IsZoomed(record().parent) != FALSE, "the maximise control maximises");
         post_from(app_page(), gesture_message(L"toggle-maximize"));
         return true;
       }},
      {"minimise",
       [] {
         check(IsZoomed(record().parent) == FALSE, "the maximise control restores");
         post_from(app_page(), gesture_message(L"minimize"));
         return true;
       }},
      {"minimised",
       [] {
         check(IsIconic(record().parent) != FALSE, "the minimise control minimises");
         const RECT last = record().bounds.back();
         check(!record().visible && last.right > last.left && last.bottom > last.top,
               "minimised, the web view is hidden and keeps its last size");
         ShowWindow(record().parent, SW_RESTORE);
         check(record().visible && same(record().bounds.back(), expected_view_bounds()),
               "restored, the web view has its size and shows again");
         return true;
       }},
  };
}

// Windows sends the hit test to the window under the pointer, which is the runtime's child
// wherever the page is: the edges must be found there, as a person's pointer finds them.
void resize_edge_checks() {
  HWND parent = record().parent;
  ShowWindow(parent, SW_RESTORE);
  SetForegroundWindow(parent);
  RECT bounds{};
  GetWindowRect(parent, &bounds);
  const LONG middle_x = (bounds.left + bounds.right) / 2;
  const LONG middle_y = (bounds.top + bounds.bottom) / 2;
  struct Case {
    std::string where;
    POINT point;
    LRESULT hit;
  };
  const std::vector<Case> cases = {
      {"top-left corner", {bounds.left + 1, bounds.top + 1}, HTTOPLEFT},
      {"top-right corner", {bounds.right - 2, bounds.top + 1}, HTTOPRIGHT},
      {"bottom-left corner", {bounds.left + 1, bounds.bottom - 2}, HTBOTTOMLEFT},
      {"bottom-right corner", {bounds.right - 2, bounds.bottom - 2}, HTBOTTOMRIGHT},
      {"left edge", {bounds.left + 1, middle_y}, HTLEFT},
      {"right edge", {bounds.right - 2, middle_y}, HTRIGHT},
      {"top edge", {middle_x, bounds.top + 1}, HTTOP},
      {"bottom edge", {middle_x, bounds.bottom - 2}, HTBOTTOM},
      {"the page", {middle_x, middle_y}, HTCLIENT},
  };
  for (const auto& c : cases) {
    HWND under = WindowFromPoint(c.point);
    const LRESULT hit =
        under == nullptr ? HTNOWHERE
                         : SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(c.point.x, c.point.y));
    check(hit == c.hit, "resize edges, " + c.where + ": hit " + std::to_string(hit));
  }
  check(WindowFromPoint(POINT{middle_x, middle_y}) == record().view_window,
        "the runtime's child window is over the page");
}

std::vector<Step> common_steps() {
  auto recorder = std::make_shared<std::optional<MailtoRecorder>>();
  return {
      {"set-up",
       [] {
         return set_up_checks(), true;
       }},
      {"resize edges",
       [] {
         return resize_edge_checks(), true;
       }},
      {"calls",
       [] {
         return call_checks(), true;
       }},
      {"events",
       [] {
         return event_checks(), true;
       }},
      {"policy",
       [] {
         return policy_checks(), true;
       }},
      {"runtime defaults",
       [] {
         return runtime_default_checks(), true;
       }},
      {"devtools",
       [] {
         return devtools_checks(), true;
       }},
      {"foreign new window",
       [recorder] {
         recorder->emplace();
         const auto outcome = new_window_from(L"https://evil.example/frame.html",
                                              COREWEBVIEW2_FRAME_KIND_IFRAME, L"mailto:from_frame");
         check(outcome.handled && !outcome.window_given, "a frame's new window is not opened");
         return true;
       }},
      {"foreign new window opens nothing",
       [waited = 0]() mutable {
         if (++waited < 15) return false;
         check(!opened_address(), "a frame's new-window address is not opened");
         return true;
       }},
      {"app's new window",
       [] {
         const auto outcome = new_window_from(app_page(), COREWEBVIEW2_FRAME_KIND_MAIN_FRAME,
                                              L"mailto:from_app_page");
         check(outcome.handled && !outcome.window_given, "the app's new window is not opened");
         return true;
       }},
      {"app's new window goes to the opener",
       [recorder, waited = 0]() mutable {
         if (!opened_address() && ++waited < kPatience) return false;
         check(opened_address() == std::optional<std::wstring>(L"mailto:from_app_page"),
               "the app's new-window address goes to the opener");
         recorder->reset();
         return true;
       }},
      {"resize",
       [] {
         const RECT before = client_rect();
         SetWindowPos(record().parent, nullptr, 10, 10, before.right + 60, before.bottom + 40,
                      SWP_NOZORDER);
         check(same(record().bounds.back(), expected_view_bounds()) && !same(client_rect(), before),
               "the web view follows a resize");
         ShowWindow(record().parent, SW_MAXIMIZE);
         check(same(record().bounds.back(), client_rect()),
               "maximised, the web view fills the whole client area");
         const auto answers =
             call(Json::array({Json::array({40, "window.is_fullscreen", 0, Json::object()}),
                               Json::array({41, "window.theme", 0, Json::object()})}));
         check(answers && (*answers)[0][2] == false &&
                   ((*answers)[1][2] == "light" || (*answers)[1][2] == "dark"),
               "window reads answer from the window");
         return true;
       }},
  };
}

bool made_tray(int id) {
  const auto made = call(Json::array({Json::array({id, "tray.new", 0, Json{{"id", "crash"}}})}));
  return made && (*made)[0][1] == 1;
}

// The runtime's processes end or hang; the window must come back with the app's page.
std::vector<Step> process_failure_steps() {
  auto before = std::make_shared<std::size_t>();
  return {
      {"page process exits",
       [before] {
         check(made_tray(50), "the page makes a tray icon before its process fails");
         *before = record().navigations.size();
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
         check(record().navigations.size() == *before + 1 &&
                   record().navigations.back() == app_page(),
               "a page process that exited: the app's page is loaded again");
         check(made_tray(51), "the failed page's objects are forgotten");
         return true;
       }},
      {"page unresponsive",
       [before] {
         *before = record().navigations.size();
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
         check(record().navigations.size() == *before, "one report of a hang reloads nothing");
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
         check(record().navigations.size() == *before + 1 &&
                   record().navigations.back() == app_page(),
               "a page that stays unresponsive is loaded again");
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
         check(record().navigations.size() == *before + 1, "a frame's process leaves the page be");
         return true;
       }},
      {"browser process exits",
       [before] {
         check(made_tray(52), "the page makes a tray icon before the browser fails");
         *before = record().navigations.size();
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
         return true;
       }},
      {"the web view starts again",
       [before] {
         if (record().environments < 2 || record().navigations.size() == *before) return false;
         check(record().controllers_closed == 1, "the dead controller is closed");
         check(record().scripts.size() == 2 && record().scripts_added == 2,
               "the new web view gets the document script");
         check(record().navigations.back() == app_page(), "the new web view loads the app's page");
         check(IsWindow(record().view_window) != FALSE &&
                   same(record().bounds.back(), expected_view_bounds()),
               "the new web view fills the window");
         check(made_tray(53), "the old page's objects are forgotten");
         const auto answers =
             call(Json::array({Json::array({54, "app.bundle_type", 0, Json::object()})}));
         check(answers && (*answers)[0][1] == 1, "the new web view carries calls");
         return true;
       }},
  };
}

std::vector<Step> steps_for_build() {
  auto steps = common_steps();
  std::ranges::move(dialog_steps(), std::back_inserter(steps));
  std::ranges::move(gesture_steps(), std::back_inserter(steps));
  std::ranges::move(process_failure_steps(), std::back_inserter(steps));
  if (dev_build()) {
    steps.insert(
        steps.begin() + 1,
        {{"server down",
          [] {
            navigation_failed();
            check(record().html_navigations.size() == 1 &&
                      record().html_navigations.front().find(L"npm run dev") != std::wstring::npos,
                  "a server that is down shows how to start it");
            return true;
          }},
         {"retry", [waited = 0]() mutable {
            if (record().navigations.size() < 2 && ++waited < kPatience) return false;
            check(record().navigations.size() == 2 && record().navigations.back() == app_page(),
                  "the page is loaded again after a while");
            return true;
          }}});
  } else {
    steps.insert(steps.begin() + 1, {"page files", [] {
                                       return page_file_checks(), true;
                                     }});
  }
  return steps;
}

// Ends with the close control, which must end the program as closing the window does; should it
// not, the window is closed after a while and the program's runner sees the failure.
void finish() {
  std::fprintf(stderr, "stand-in: %d passed, %d failed\n", passed, failed);
  std::fflush(stderr);
  post_from(app_page(), gesture_message(L"close"));
  later(5000, [] {
    std::fprintf(stderr, "FAIL: the close control did not close the window\n");
    std::fflush(stderr);
    PostMessageW(record().parent, WM_CLOSE, 0, 0);
  });
}

void run_from(std::shared_ptr<std::vector<Step>> steps, std::size_t index, int waited) {
  if (index == steps->size()) {
    finish();
    return;
  }
  Step& step = (*steps)[index];
  if (step.run()) {
    later(kTick, [steps, index] { run_from(steps, index + 1, 0); });
  } else if (waited > kPatience) {
    check(false, step.name + ": timed out");
    later(kTick, [steps, index] { run_from(steps, index + 1, 0); });
  } else {
    later(kTick, [steps, index, waited] { run_from(steps, index, waited + 1); });
  }
}

}  // namespace

void start_scenario() {
  save_document_scripts();
  run_from(std::make_shared<std::vector<Step>>(steps_for_build()), 0, 0);
}

}  // namespace stand_in
