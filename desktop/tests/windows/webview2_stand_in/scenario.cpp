// What the stand-in plays once the host has loaded its page: the page's calls, requests, frames
// and navigations, each followed by what the host must have done. It reports "N passed, N failed"
// on standard error and then closes the window, which ends the program.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cwchar>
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
// Milliseconds between two attempts at a step, scheduled through later; with kPatience at 60, a
// step that never finishes is given up after about six seconds.
constexpr UINT kTick = 100;
constexpr int kPatience = 60;  // ticks a step may wait for what it expects

// Shared by every check in the run; finish prints both just before asking the program to end.
int passed = 0;
int failed = 0;

// Records one expectation; only a failure prints, naming `what`, so a passing run writes nothing
// but the final counts.
void check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  }
}

bool dev_build() {
  // The whole run is classed by the first navigation the host made, so at least one navigation
  // must be recorded before this is called.
  return record().navigations.front().starts_with(L"http://localhost:1420/");
}

std::wstring app_page() {
  // The first navigation stays the app's page for the whole run, even after reloads, redirects or
  // a restarted web view.
  return record().navigations.front();
}

std::wstring app_origin() {
  // The origin the document script's guard and the release build's page filter are compared
  // against.
  return dev_build() ? L"http://localhost:1420" : L"app://localhost";
}

// The answers the host posted to message `number`, or its refusal.
std::optional<Json> answers_to(int number) {
  // The first posted string with the "a<number>:" prefix wins; parsing with exceptions off turns a
  // body that is not JSON into a discarded value, which still counts as an answer here.
  const std::string head = "a" + std::to_string(number) + ":";
  for (const auto& posted : record().posted) {
    if (posted.starts_with(head)) return Json::parse(posted.substr(head.size()), nullptr, false);
  }
  return std::nullopt;
}

std::optional<std::string> refusal_of(int number) {
  // The same scan with the "r" prefix, handing back the refusal text as it was posted, unparsed.
  const std::string head = "r" + std::to_string(number) + ":";
  for (const auto& posted : record().posted) {
    if (posted.starts_with(head)) return posted.substr(head.size());
  }
  return std::nullopt;
}

std::vector<Json> events_posted() {
  // Every posted string starting with "e" is an event, kept in posting order; a body that is not
  // JSON becomes a discarded value instead of being skipped, so counts stay exact.
  std::vector<Json> events;
  for (const auto& posted : record().posted) {
    if (posted.starts_with("e")) events.push_back(Json::parse(posted.substr(1), nullptr, false));
  }
  return events;
}

// Number of the next message the scenario posts; each call takes a fresh one, so an answer from an
// older message is never mistaken for the current one.
int next_message = 1;

// Runs the thread's messages, as the page waits for the host, until `done` or `patience_ms`.
bool wait_until(const std::function<bool()>& done, DWORD patience_ms = 5000) {
  // The deadline is fixed once, so time spent dispatching messages counts against the patience
  // too.
  const ULONGLONG deadline = GetTickCount64() + patience_ms;
  MSG message{};
  // `done` is checked before any wait, so a condition that already holds returns true without
  // running a single message.
  while (!done()) {
    if (GetTickCount64() >= deadline) return false;
    // Sleeps at most 10 ms or until input arrives, so `done` is polled about every 10 ms even when
    // the thread gets no messages.
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      // The quit is posted again so the program's own loop still sees it and ends; this wait
      // reports failure instead of swallowing it.
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return false;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

void pump_for(DWORD ms) {
  // The condition never holds, so this always runs the thread's messages for the full `ms`,
  // stopping early only on a quit.
  wait_until([] { return false; }, ms);
}

// Sends calls as the page's bridge does and returns the answers, which come from the host's loop.
std::optional<Json> call(const Json& calls) {
  const int number = next_message++;
  // Posted as the page's bridge posts it, "<number>:<batch>", where each call in the batch is an
  // array whose first element is the call's id and whose second is the command's name.
  post_from(app_page(), utf16(std::to_string(number) + ":" + calls.dump()));
  // The wait's own result is dropped: a refusal or a timeout both leave answers_to empty, and the
  // callers check for that.
  wait_until([number] { return answers_to(number) || refusal_of(number); });
  return answers_to(number);
}

// Loads the app's page again and waits for its new document's content.
void reload_and_wait() {
  // The load count from before the navigation ensures only the new document's content ends the
  // wait, not the old one's.
  const int before = record().contents_loaded;
  navigate(app_page(), false);
  check(wait_until([before] { return record().contents_loaded > before; }),
        "the reloaded page has its content");
}

constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool desktop_dark() {
  // Only a value that reads back as 0 means dark; a missing value or a failed read counts as
  // light.
  DWORD light = 1;
  DWORD size = sizeof(light);
  return RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                      nullptr, &light, &size) == ERROR_SUCCESS &&
         light == 0;
}

// The page's --bg on a dark and on a light desktop, as the runtime's variable spells it.
std::wstring page_background(bool dark) {
  // Both are "AARRGGBB" hex with a fully opaque alpha, the form the runtime's background variable
  // takes.
  return dark ? L"FF0C0F14" : L"FFEEF1F6";
}

// The view's default background and the window class's brush are `expected` ("FFRRGGBB").
void background_checks(const std::wstring& expected, const std::string& when) {
  const Record& r = record();
  // Reads two hex digits at `at`: for "FF0C0F14", channel(2) reads "0C" as 12, channel(4) "0F" as
  // 15, channel(6) "14" as 20.
  const auto channel = [&expected](std::size_t at) {
    return static_cast<BYTE>(std::wcstoul(expected.substr(at, 2).c_str(), nullptr, 16));
  };
  // An unset default background fails, as does any alpha below 255.
  check(r.default_background && r.default_background->A == 255 &&
            r.default_background->R == channel(2) && r.default_background->G == channel(4) &&
            r.default_background->B == channel(6),
        "the controller's default background is the page's " + when);
  LOGBRUSH brush{};
  // The brush is read back from the parent window's class; GetObjectW must fill a whole LOGBRUSH
  // before its colour is compared with the same three channels.
  const auto class_brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(r.parent, GCLP_HBRBACKGROUND));
  check(class_brush != nullptr && GetObjectW(class_brush, sizeof brush, &brush) == sizeof brush &&
            brush.lbColor == RGB(channel(2), channel(4), channel(6)),
        "the window class paints the page's background " + when);
}

constexpr wchar_t kAccessibility[] = L"Software\\Microsoft\\Accessibility";

// The page's scale: the monitor's, times the text size the person chose (100 to 225 percent).
double expected_scale() {
  // The read's result is not checked, and percent starts at 100 for the case where nothing is
  // read.
  DWORD percent = 100;
  DWORD size = sizeof(percent);
  RegGetValueW(HKEY_CURRENT_USER, kAccessibility, L"TextScaleFactor", RRF_RT_REG_DWORD, nullptr,
               &percent, &size);
  // For example, a window at 144 DPI with text at 150 percent gives 144 / 96 = 1.5, times 1.5, for
  // a scale of 2.25.
  return GetDpiForWindow(record().parent) / 96.0 * percent / 100.0;
}

// The person sets the system's text size, which Windows announces as a setting change.
void set_text_size(std::optional<DWORD> percent) {
  // An empty percent deletes the value, which puts the system back at its default text size.
  if (percent) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kAccessibility, L"TextScaleFactor", REG_DWORD, &*percent,
                    sizeof *percent);
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kAccessibility, L"TextScaleFactor");
  }
  // SendMessageW returns only once the host has handled the change, so scale_checks can run right
  // after it without pumping.
  SendMessageW(record().parent, WM_SETTINGCHANGE, 0, 0);
}

void scale_checks(const std::string& when) {
  const auto& scale = record().rasterization_scale;
  // Compared within 1e-9 to absorb floating rounding; the host must also have turned off the
  // runtime's own monitor-scale detection.
  check(scale && std::abs(*scale - expected_scale()) < 1e-9 && !record().detects_monitor_scale,
        "the page's scale is the monitor's times the text size " + when + ": " +
            (scale ? std::to_string(*scale) : "never set"));
}

// The person switches the system's app theme, which Windows announces to every top-level window.
void switch_desktop_theme(bool dark) {
  // AppsUseLightTheme holds 0 for dark and 1 for light.
  const DWORD light = dark ? 0 : 1;
  RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &light,
                  sizeof light);
  // Sent only to the parent and synchronously, so the background checks that follow see the host's
  // finished response.
  SendMessageW(record().parent, WM_SETTINGCHANGE, 0,
               reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
}

// The host's dialog boxes: message boxes of this thread.
HWND open_box() {
  HWND found = nullptr;
  // The callback stops the enumeration at the first visible dialog-class window it finds; nullptr
  // comes back when there is none.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM result) {
        // Sixteen characters are enough for the comparison: a longer class name is cut off and can
        // then never match.
        std::array<wchar_t, 16> name{};
        GetClassNameW(window, name.data(), static_cast<int>(name.size()));
        if (std::wstring_view(name.data()) == L"#32770" && IsWindowVisible(window) != FALSE) {
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring box_text(HWND box) {
  // Text longer than 511 characters is cut off, which the callers' comparisons would then see.
  std::array<wchar_t, 512> text{};
  GetDlgItemTextW(box, 0xffff, text.data(), static_cast<int>(text.size()));
  return text.data();
}

RECT client_rect() {
  RECT client{};
  GetClientRect(record().parent, &client);
  return client;
}

bool same(const RECT& a, const RECT& b) {
  // All four edges must match exactly; there is no tolerance.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The app's window is frameless and resizable: restored, the page leaves the resize band free.
int resize_band() {
  const UINT dpi = GetDpiForWindow(record().parent);
  // The inset on each side of a restored window: the sizing frame plus the padded border, both at
  // the window's own DPI.
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

RECT expected_view_bounds() {
  RECT client = client_rect();
  // For example, with a band of 8 a restored client of 800 by 600 gives a view of (8,8) to
  // (792,592); maximised, the view takes the whole client.
  if (IsZoomed(record().parent) == FALSE) InflateRect(&client, -resize_band(), -resize_band());
  return client;
}

std::optional<std::wstring> opened_address() {
  wchar_t value[512] = {};
  // The size is in bytes, as RegGetValueW expects; a missing key or value gives nullopt, which
  // means nothing was opened.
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
    // The handler's command from before is kept only if it reads back; before_ then stays empty
    // and the destructor has nothing to put back.
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, kMailtoCommand, nullptr, RRF_RT_REG_SZ, nullptr, value,
                     &size) == ERROR_SUCCESS) {
      before_ = value;
    }
    const std::wstring command =
        L"C:\\windows\\system32\\reg.exe add HKCU\\Software\\OrvaneStandIn /v opened /d \"%1\" /f";
    // The byte count includes the terminating null character.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kMailtoCommand, nullptr, REG_SZ, command.c_str(),
                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    // Clears what an earlier run recorded, so opened_address sees only this run's addresses.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
  }
  ~MailtoRecorder() {
    // Puts back the command that was read at construction, then removes the recorded value again.
    if (before_) {
      RegSetKeyValueW(HKEY_CLASSES_ROOT, kMailtoCommand, nullptr, REG_SZ, before_->c_str(),
                      static_cast<DWORD>((before_->size() + 1) * sizeof(wchar_t)));
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
  }
  // Copying is deleted, so the saved command is restored by exactly one object.
  MailtoRecorder(const MailtoRecorder&) = delete;
  MailtoRecorder& operator=(const MailtoRecorder&) = delete;

 private:
  // The mailto command found at construction, or empty when none could be read.
  std::optional<std::wstring> before_;
};

void set_up_checks() {
  const Record& r = record();
  const bool dev = dev_build();
  // The last component of the user-data folder must be exactly the identifier, preceded by a
  // backslash.
  check(r.user_data.ends_with(std::wstring(L"\\") + kIdentifier),
        "user data in the identifier's folder: " + utf8(r.user_data));
  // Developer tools and the browser's own keys are expected only in a development build; every
  // other setting has a fixed expected value.
  const std::vector<std::pair<std::string, BOOL>> settings = {
      {"IsWebMessageEnabled", TRUE},
      {"AreHostObjectsAllowed", FALSE},
      {"AreDefaultScriptDialogsEnabled", FALSE},
      {"IsStatusBarEnabled", FALSE},
      {"IsZoomControlEnabled", FALSE},
      {"AreDevToolsEnabled", dev ? TRUE : FALSE},
      {"AreBrowserAcceleratorKeysEnabled", dev ? TRUE : FALSE},
  };
  for (const auto& [name, value] : settings) check(setting(name) == value, "setting " + name);
  // Exactly one document script at set-up; the scripts list grows only once the web view is
  // started again after a browser failure.
  check(r.scripts.size() == 1, "one document script");
  if (!r.scripts.empty()) {
    const std::wstring& script = r.scripts.front();
    // The script must open with a guard that runs it only when the window is the top one and its
    // origin equals app_origin().
    check(script.starts_with(L"\"use strict\";\nif (window.top === window && location.protocol + "
                             L"\"//\" + location.host === \"" +
                             app_origin() + L"\")"),
          "the scripts are strict and run only in the app's top document");
    check(script.find(L"Object.defineProperty(window, \"orvane\"") != std::wstring::npos &&
              script.find(L"webview.postMessage(") != std::wstring::npos,
          "the bridge and its transport are injected");
  }
  // After an AddRef, a Release that returns 1 means one reference remains, so the host holds none
  // beyond it.
  for (IUnknown* handler : r.events.all()) {
    handler->AddRef();
    check(handler->Release() == 1, "the host keeps no reference to a handler it registered");
  }
  // By set-up there must be exactly one navigation, to index.html in the app's origin.
  check(r.navigations.size() == 1 && r.navigations.front() == app_origin() + L"/index.html",
        "the page source is loaded: " + utf8(r.navigations.front()) + " (" +
            std::to_string(r.navigations.size()) + " navigations)");
  check(r.visible, "the web view is shown");
  // Only the latest bounds the host set are compared, against the client area minus the resize
  // band.
  check(!r.bounds.empty() && same(r.bounds.back(), expected_view_bounds()),
        "the web view fills the client area but the resize band");
  check(!r.shown_before_content && IsWindowVisible(r.parent) != FALSE,
        "the window stays hidden until the page's first content, and shows then");
  check(GetFocus() == r.view_window, "shown, the window gives the page the keyboard focus");
  check(r.background_variable == page_background(desktop_dark()),
        "the page's background is in the environment before the runtime starts: " +
            utf8(r.background_variable));
  background_checks(r.background_variable, "at start");
  // A development build serves its page from the server, so no filter or scheme may be registered;
  // a release build registers exactly one filter and the app scheme.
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
  // A query and fragment are dropped before the file is looked up; paths that climb out of the
  // served folder, raw or percent-encoded, must all give 404.
  const std::vector<Case> cases = {
      {L"app://localhost/index.html", 200, "text/html", "<!doctype html><title>stand-in</title>\n"},
      {L"app://localhost/", 200, "text/html", "<!doctype html><title>stand-in</title>\n"},
      {L"app://localhost/assets/app.js?v=1#top", 200, "text/javascript", "export const a = 1;\n"},
      {L"app://localhost/missing.html", 404, "", ""},
      {L"app://localhost/../secret.txt", 404, "", ""},
      {L"app://localhost/%2e%2e/secret.txt", 404, "", ""},
      {L"app://localhost/assets/..%2f..%2fsecret.txt", 404, "", ""},
      {L"app://localhost/%2fetc%2fpasswd", 404, "", ""},
  };
  // Another host, a longer host with the same prefix, and another scheme must all pass the host's
  // filter by.
  for (const std::wstring uri : {L"app://other/index.html", L"app://localhostx/index.html",
                                 L"https://localhost/index.html"}) {
    check(!request(uri).raised, "no request outside the host's filter reaches it: " + utf8(uri));
  }
  // The deprecated filter's events come only from the top document and frames of its origin.
  check(!request(L"app://localhost/index.html", L"https://example.com").raised,
        "a frame of another origin gets none of the app's files");
  // The second argument names the origin the request comes from; the app's own origin is served.
  check(request(L"app://localhost/index.html", app_origin()).status == 200,
        "a frame of the app's origin gets the app's files");
  for (const std::wstring method : {L"HEAD", L"POST"}) {
    const Response response = request(L"app://localhost/index.html", {}, method);
    // The request must reach the host; it may serve the file or refuse it with 405, and either
    // passes.
    check(response.raised && (response.status == 200 || response.status == 405),
          "a " + utf8(method) +
              " request for a page file is answered: " + std::to_string(response.status));
  }
  for (const auto& c : cases) {
    const Response response = request(c.uri);
    const std::string name = "page file " + utf8(c.uri);
    check(response.raised, name + ": the host's filter takes it");
    check(response.status == c.status, name + ": status " + std::to_string(response.status));
    // The word "secret" anywhere in a body counts as a file from outside the served folder.
    check(response.body.find("secret") == std::string::npos, name + ": nothing outside dist");
    check(response.body_references == 2,
          name + ": the host keeps no reference to the body it handed over");
    if (c.status == 200) {
      check(response.body == c.body, name + ": body");
      // Only served files get their header block checked, for the type and for nosniff.
      check(response.headers.find("Content-Type: " + c.type) != std::string::npos &&
                response.headers.find("X-Content-Type-Options: nosniff") != std::string::npos,
            name + ": headers " + response.headers);
    }
  }
}

void call_checks() {
  // Seven calls numbered 1 to 7 in a single batch; the answer must be an array in the same order.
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
  // Without seven answers the indexing below would read entries that do not exist, so the rest is
  // skipped.
  if (!answers || !answers->is_array() || answers->size() != 7) return;
  const Json& a = *answers;
  for (int index = 0; index < 7; ++index) {
    // Each answer is [call id, 1 for success or 0 for failure, result or error text], as the
    // checks below read it.
    check(a[index][0] == index + 1, "answers in the order of the calls");
  }
  check(a[0][1] == 1 && a[0][2].contains("state"), "get_connection_status answered");
  check(a[1][1] == 1 && a[1][2]["os"] == "windows", "diagnostics report os windows");
  check(a[2][1] == 0 && a[2][2] == "Command no_such_command not found", "unknown command");
  check(a[3][1] == 0 && a[3][2] == "Command window.minimize not allowed by ACL", "ACL refusal");
  // webview.size must be taken from the last bounds the host gave the controller.
  const RECT bounds = record().bounds.back();
  check(a[4][1] == 1 && a[4][2]["width"] == bounds.right - bounds.left &&
            a[4][2]["height"] == bounds.bottom - bounds.top,
        "webview.size from the controller: " + a[4].dump());
  check(a[5][1] == 0 && a[5][2].is_string(), "argument errors reach the page: " + a[5].dump());
  check(a[6][1] == 1 && a[6][2] == "nsis", "bundle type of the Windows build");

  // "[[1," is cut-off JSON: the message must be refused outright, not answered in part.
  const int malformed = next_message++;
  post_from(app_page(), utf16(std::to_string(malformed) + ":[[1,"));
  check(wait_until([malformed] { return refusal_of(malformed).has_value(); }),
        "a malformed message is refused whole");

  // Any string the host posts in reply to the messages below would make this count grow.
  const auto before = record().posted.size();
  // Each foreign source posts two numbered batches; none of the eight may be answered or refused.
  for (const std::wstring source : {L"https://evil.example/index.html", L"app://other/index.html",
                                    L"http://localhost:1421/index.html", L"about:blank"}) {
    post_from(source, L"90:[[1,\"get_connection_status\",0,{}]]");
    post_from(source, L"91:[[1,\"get_connection_status\",0,{}]]");
  }
  // A string with no number prefix.
  post_from(app_page(), L"not a message");
  // postMessage of an object, an array, a number: no string to read, refused unread.
  for (const std::wstring json : {L"{}", L"[1,[[1,\"app.bundle_type\",0,{}]]]", L"92", L"null"}) {
    post_json_from(app_page(), json);
  }
  // Gives the host 300 ms to reply, if it were going to, before the count is compared.
  pump_for(300);
  check(record().posted.size() == before,
        "messages from other origins, and messages that are not strings, get nothing");
  // A fresh call proves the bridge still works after all those messages were ignored.
  const auto after = call(Json::array({Json::array({1, "app.bundle_type", 0, Json::object()})}));
  check(after && (*after)[0][1] == 1, "calls work after messages that are not strings");

  // The old document's call, read before the new document came: its answer is for no one there.
  const int stale = next_message++;
  // The stale batch is posted first and the new document is committed straight after, before the
  // host's loop can answer it.
  post_from(app_page(), utf16(std::to_string(stale) + ":[[1,\"app.bundle_type\",0,{}]]"));
  const int loaded = record().contents_loaded;
  // A commit of the same page starts a new document; after its content arrives, 300 ms more gives
  // any late answer time to appear.
  commit(app_page());
  wait_until([loaded] { return record().contents_loaded > loaded; });
  pump_for(300);
  check(!answers_to(stale) && !refusal_of(stale),
        "the old document's call is not answered into the new document");
}

void event_checks() {
  // Handler 7 listens for "ping" and handler 8 for file drops; the emit in the same batch must
  // reach handler 7.
  const auto listened = call(Json::array({
      Json::array({20, "event.listen", 0, Json{{"event", "ping"}, {"handler", 7}}}),
      Json::array({21, "event.listen", 0, Json{{"event", "shell:file-drop"}, {"handler", 8}}}),
      Json::array({22, "event.emit", 0, Json{{"event", "ping"}, {"payload", 42}}}),
  }));
  check(listened && (*listened)[0][1] == 1 && (*listened)[2][1] == 1, "listen and emit answered");
  // Up to one second for the emitted event to be posted back.
  wait_until([] { return !events_posted().empty(); }, 1000);
  auto events = events_posted();
  // The event names its listeners; the first entry's second element must be handler 7.
  check(events.size() == 1 && events.front()["event"] == "ping" &&
            events.front()["payload"] == 42 && events.front()["listeners"][0][1] == 7,
        "an emitted event reaches the page's listener");

  // Runtime 112 hands no objects along with a message: its page cannot post dropped files.
  const std::size_t seen = playing() == "fewer-interfaces" ? 1 : 2;
  if (seen == 2) {
    // A drop message at x 30, y 40 carrying two files, one with a space in its name, which must
    // come back as the payload below.
    post_from(app_page(), L"d30,40", {L"C:\\users\\a.txt", L"C:\\users\\b c.txt"});
  }
  // The wait's result is dropped; the check below fails on its own if the drop event never came.
  wait_until([seen] { return events_posted().size() == seen; });
  events = events_posted();
  check(seen == 1 ||
            (events.size() == 2 && events.back()["event"] == "shell:file-drop" &&
             events.back()["payload"] == Json{{"paths", {"C:\\users\\a.txt", "C:\\users\\b c.txt"}},
                                              {"position", {{"x", 30}, {"y", 40}}}}),
        "dropped files arrive as the file-drop event");

  // A tray icon with id "vpn"; after the reload the same id must be accepted again, which holds
  // only if the old document's icon was removed.
  const auto tray = call(Json::array({Json::array({24, "tray.new", 0, Json{{"id", "vpn"}}})}));
  check(tray && (*tray)[0][1] == 1, "the page makes its tray icon: " + (tray ? tray->dump() : ""));
  reload_and_wait();
  // Handler 7 belonged to the old document, so this emit must add no event.
  call(Json::array({Json::array({23, "event.emit", 0, Json{{"event", "ping"}}})}));
  pump_for(200);
  check(events_posted().size() == seen, "a new document drops the old page's listeners");
  const auto again = call(Json::array({Json::array({25, "tray.new", 0, Json{{"id", "vpn"}}})}));
  check(again && (*again)[0][1] == 1,
        "a new document drops the old page's tray icon and makes its own: " +
            (again ? again->dump() : ""));
}

void policy_checks() {
  // All three must be cancelled; the port next to the development server's counts as another
  // origin.
  check(navigation_cancelled(L"https://evil.example/login", false) &&
            navigation_cancelled(L"https://evil.example/login", true) &&
            navigation_cancelled(L"http://localhost:1421/", true),
        "the main frame never navigates to another origin");
  // The app's own page must still be allowed, or reloads would fail.
  check(!navigation_cancelled(app_page(), false), "the app's own page reloads");
  check(download_cancelled(), "downloads are cancelled");
  for (const auto kind :
       {COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION,
        COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ}) {
    // Every kind tried must be denied.
    check(permission_asked(kind) == COREWEBVIEW2_PERMISSION_STATE_DENY,
          "a page's permission request is denied: kind " + std::to_string(kind));
  }
  const auto foreign = dialog_from(L"https://evil.example/frame.html",
                                   COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, L"Leave?");
  // A foreign dialog must complete at once, not accepted, and with no box shown.
  check(foreign->completed && !foreign->accepted && open_box() == nullptr,
        "dialogs of other origins are refused at once");
}

// What the runtime would do on its own for any page, refused: a server's sign-in box, a program
// started for a scheme, and frames taken anywhere but the web or the app's own pages, at any depth.
void runtime_default_checks() {
  check(authentication_cancelled(L"https://evil.example/private"),
        "a server's request for credentials is cancelled");
  check(client_certificate_cancelled(L"evil.example"),
        "a server's request for a client certificate is cancelled");
  // The fewer-interfaces runtime lacks some events, so the checks that need them change or are
  // skipped.
  const bool newest = playing() != "fewer-interfaces";
  // A window that takes a credential keeps no form entries and offers none.
  check(
      setting("IsGeneralAutofillEnabled") == FALSE && setting("IsPasswordAutosaveEnabled") == FALSE,
      "autofill and password saving are off");
  // On the older runtime nothing cancels the launch, and the check expects exactly that.
  check(external_launch_cancelled(L"ms-settings:privacy") == newest,
        newest ? "no program is started for another scheme"
               : "a runtime without the external-scheme event still runs the app");
  check(setting("IsPinchZoomEnabled") == FALSE && setting("IsSwipeNavigationEnabled") == FALSE,
        "pinch zoom and swipe navigation are off");
  const auto certificate = server_certificate_error(L"https://expired.example/embed");
  // Waits for the host to complete the event; any action but always-allow passes.
  check(wait_until([&certificate] { return certificate->completed; }) &&
            certificate->value != COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW,
        "a certificate the runtime cannot verify is never accepted");
  if (newest) {
    // Only the newest runtime raises the capture event; both the app's page and a web page must
    // get the value true.
    for (const std::wstring& source : {app_page(), std::wstring(L"https://example.com/embed")}) {
      const auto capture = screen_capture(source);
      check(wait_until([&capture] { return capture->completed; }) && capture->value,
            "no screen picker of the runtime's opens for " + utf8(source));
    }
  }

  // One frame in the top document and one inside it, so every case is tried at both depths.
  const auto frame = frame_created(nullptr);
  const auto inner = frame_created(frame.Get());
  struct Case {
    std::wstring uri;
    bool allowed;
  };
  // Web frames over http or https and the app's own frames are allowed; every other scheme is
  // refused, about:blank included.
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
      // The overall outcome, then each of the two events on its own, must match the case.
      check(outcome.cancelled == !c.allowed, name);
      // Each of the two events refuses on its own: a runtime may raise either alone.
      check(outcome.cancelled_by_view == !c.allowed, name + ", through the view's event");
      check(outcome.cancelled_by_frame == !c.allowed, name + ", through the frame's own event");
    }
  }
  // frame_destroyed reports the handlers of the host still held after destruction; both frames
  // must hold none.
  check(frame_destroyed(inner.Get()) == 0 && frame_destroyed(frame.Get()) == 0,
        "a destroyed frame keeps none of the host's handlers");
}

// A right click: a release build offers the editing items where there is something to edit or
// copy, and no menu elsewhere; a development build keeps the runtime's whole menu.
void context_menu_checks() {
  // `items` is what the runtime offers for the spot clicked; `in_release` is what a release build
  // must leave of it.
  struct Case {
    std::string where;
    bool editable;
    bool selection;
    std::vector<std::wstring> items;
    std::vector<std::wstring> in_release;
  };
  const std::vector<Case> cases = {
      {"an editable field",
       true,
       false,
       {L"back", L"forward", L"reload", L"separator", L"undo", L"redo", L"separator", L"cut",
        L"copy", L"paste", L"pasteAsPlainText", L"separator", L"selectAll", L"separator",
        L"spellCheck", L"print", L"inspectElement"},
       {L"undo", L"redo", L"separator", L"cut", L"copy", L"paste", L"pasteAsPlainText",
        L"separator", L"selectAll"}},
      {"a selection",
       false,
       true,
       {L"copy", L"separator", L"webSelect", L"print", L"separator", L"inspectElement"},
       {L"copy"}},
      {"the page",
       false,
       false,
       {L"back", L"forward", L"reload", L"separator", L"saveAs", L"print", L"separator",
        L"inspectElement"},
       {}},
  };
  for (const auto& c : cases) {
    // A development build must show exactly `items`; a release build exactly `in_release`, which
    // is empty on the plain page, meaning no menu.
    const auto shown = context_menu_shown(c.editable, c.selection, c.items);
    std::string names;
    for (const auto& name : shown) names += " " + utf8(name);
    check(shown == (dev_build() ? c.items : c.in_release), "the menu on " + c.where + ":" + names);
  }
}

void devtools_checks() {
  // In a development build the call succeeds and opens the tools once; in a release build it fails
  // and opens nothing.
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

// One stage of the scenario; its name appears in the timeout failure.
struct Step {
  std::string name;
  std::function<bool()> run;  // true once done; called again every tick until then
};

// What the host's gesture script posts for `gesture`, read out of the document script as the
// runtime would run it: "g<secret>:<gesture>".
std::wstring gesture_message(std::wstring_view gesture) {
  // Finds a quoted "g" followed by 32 hex digits and a colon, closed by ");" and a newline, in the
  // latest document script; with no match the result is just the gesture, which carries no secret.
  static const std::wregex kHead(L"\"(g[0-9a-f]{32}:)\"\\);\n");
  std::wsmatch found;
  if (!std::regex_search(record().scripts.back(), found, kHead)) return L"";
  return found[1].str() + std::wstring(gesture);
}

// What the host's dialog wrappers start the app's dialog texts with, read out of the document
// script: "<secret>:".
std::wstring dialog_mark() {
  // The same search for the 32 hex digits and colon that follow ", "; an empty mark comes back
  // when nothing matches.
  static const std::wregex kMark(L", \"([0-9a-f]{32}:)\"\\);\n");
  std::wsmatch found;
  if (!std::regex_search(record().scripts.back(), found, kMark)) return L"";
  return found[1].str();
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
         // "g:close" is 7 characters, so with the secret the message is 39.
         check(gesture_message(L"close").size() == std::wstring_view(L"g:close").size() + 32,
               "gestures carry a 128-bit secret");
         // Leaves the window restored, so the maximise and minimise steps that follow start from a
         // known state.
         ShowWindow(record().parent, SW_RESTORE);
         return true;
       }},
      {"forged gestures",
       [] {
         // With no gesture this is just the prefix "g<secret>:"; `wrong` flips its first hex
         // digit, which sits right after the "g".
         const std::wstring secret = gesture_message(L"");
         std::wstring wrong = secret;
         wrong[1] = wrong[1] == L'0' ? L'1' : L'0';
         // Forged messages: no colon, an empty secret, one wrong digit, a secret one digit short,
         // a trailing space, and a gesture that does not exist.
         for (const std::wstring& message :
              {std::wstring(L"gclose"), std::wstring(L"g:close"), wrong + L"close",
               secret.substr(0, secret.size() - 2) + L":close", secret + L"close ",
               secret + L"quit"}) {
           post_from(app_page(), message);
         }
         // The real secret, but posted from another origin.
         post_from(L"https://evil.example/index.html", gesture_message(L"close"));
         post_from(L"https://evil.example/index.html", gesture_message(L"minimize"));
         // Returns at once; the next step checks one tick later, which gives the host time to act.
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
         // The first call keeps the window's rectangle and posts the move; waited then counts
         // calls, and the check runs on the fifth, about 400 ms later.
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
         // Each step posts one gesture, and the step after it checks the effect a tick later.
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
         // Minimised, the last bounds must still have a positive width and height.
         const RECT last = record().bounds.back();
         check(!record().visible && last.right > last.left && last.bottom > last.top,
               "minimised, the web view is hidden and keeps its last size");
         // Restoring is synchronous, so the view's bounds, visibility and focus are checked right
         // away.
         ShowWindow(record().parent, SW_RESTORE);
         check(record().visible && same(record().bounds.back(), expected_view_bounds()),
               "restored, the web view has its size and shows again");
         check(GetFocus() == record().view_window, "restored, the page has the keyboard focus");
         return true;
       }},
  };
}

// Windows sends the hit test to the window under the pointer, which is the runtime's child
// wherever the page is: the edges must be found there, as a person's pointer finds them.
void resize_edge_checks() {
  HWND parent = record().parent;
  // Restored and in front, so WindowFromPoint finds this window at each point and not another one
  // over it.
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
  // Points sit 1 pixel inside the left and top edges and 2 inside the right and bottom, because
  // right and bottom are one past the last pixel.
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
    // Goes to whatever window is under the point; when there is none, the hit is HTNOWHERE and the
    // case fails.
    HWND under = WindowFromPoint(c.point);
    const LRESULT hit =
        under == nullptr ? HTNOWHERE
                         : SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(c.point.x, c.point.y));
    check(hit == c.hit, "resize edges, " + c.where + ": hit " + std::to_string(hit));
  }
  check(WindowFromPoint(POINT{middle_x, middle_y}) == record().view_window,
        "the runtime's child window is over the page");
}

// A dialog of the app's page, answered in the host's box as a person would: the page waits until
// the box is answered, and gets the answer given.
std::vector<Step> dialog_steps(const std::string& name, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                               const std::wstring& message, const std::wstring& shown, int button,
                               bool accepted) {
  // A shared holder, so all three lambdas, each copied by value, see the outcome the first one
  // sets.
  auto outcome = std::make_shared<std::shared_ptr<const DialogOutcome>>();
  return {
      {name,
       [=] {
         const bool leaving = kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD;
         *outcome = dialog_from(app_page(), kind, leaving ? message : dialog_mark() + message);
         check(!(*outcome)->completed, name + ": the page waits for the person's answer");
         return true;
       }},
      {name + ": the box",
       [=] {
         HWND box = open_box();
         // Not done until the box appears; the step is tried again every tick, up to the patience.
         if (box == nullptr) return false;
         check(box_text(box) == shown, name + ": the box says " + utf8(box_text(box)));
         check(GetWindow(box, GW_OWNER) == record().parent, name + ": the box is the window's");
         check(!(*outcome)->completed, name + ": no answer before the person's");
         // Posted, not sent, so the box's own loop handles the press as it would a person's click.
         PostMessageW(box, WM_COMMAND, button, 0);
         return true;
       }},
      {name + ": answered",
       [=] {
         // Waits until the runtime's dialog has been completed before the result is compared.
         if (!(*outcome)->completed) return false;
         check((*outcome)->accepted == accepted && open_box() == nullptr,
               name + ": the page gets the answer once the box is closed");
         return true;
       }},
  };
}

std::vector<Step> all_dialog_steps() {
  std::vector<Step> steps;
  // The address the runtime names for a dialog decides nothing: only the mark does.
  steps.push_back({"unmarked dialogs", [] {
                     // Without the mark, both alert and confirm must be refused at once, with no
                     // box.
                     for (const auto kind : {COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT,
                                             COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM}) {
                       const auto refused = dialog_from(app_page(), kind, L"hello");
                       check(refused->completed && !refused->accepted && open_box() == nullptr,
                             "an unmarked dialog naming the app's page is refused at once: kind " +
                                 std::to_string(kind));
                     }
                     return true;
                   }});
  // Four dialogs, each adding three steps in order: raise it, answer its box, check the answer.
  for (auto&& group : {
           dialog_steps("alert", COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, L"Saved.", L"Saved.", IDOK,
                        false),
           dialog_steps("confirm, OK", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, L"Connect?",
                        L"Connect?", IDOK, true),
           dialog_steps("confirm, cancel", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, L"Connect?",
                        L"Connect?", IDCANCEL, false),
           dialog_steps("leaving the page", COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD, L"",
                        L"Leave this page? Changes you made may not be saved.", IDOK, true),
       }) {
    std::ranges::move(group, std::back_inserter(steps));
  }
  steps.push_back({"prompt", [] {
                     // Even a marked prompt must complete at once as cancelled, with no box.
                     const auto prompt =
                         dialog_from(app_page(), COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT,
                                     dialog_mark() + L"Name?");
                     check(prompt->completed && !prompt->accepted && open_box() == nullptr,
                           "a prompt answers as cancelled at once");
                     return true;
                   }});
  return steps;
}

// An address the system cannot open (no program for tel: here): the failure comes back to the
// page, and no box of the system's runs its loop inside the runtime's event.
std::vector<Step> opener_steps() {
  return {
      {"an address nothing opens",
       [] {
         // The call must fail, with an error text handed back to the page.
         const auto answers = call(
             Json::array({Json::array({60, "opener.open_url", 0, Json{{"url", "tel:5550100"}}})}));
         check(answers && (*answers)[0][1] == 0 && (*answers)[0][2].is_string(),
               "the opener's failure reaches the page: " + (answers ? answers->dump() : ""));
         return true;
       }},
      {"no box",
       [waited = 0]() mutable {
         // Nine ticks pass before the check, so a box that opens late is still seen.
         if (++waited < 10) return false;
         check(open_box() == nullptr && record().loops_in_callbacks == 0,
               "opening an address shows no box and runs no loop in the runtime's events");
         return true;
       }},
  };
}

std::vector<Step> common_steps() {
  // Shared by the two new-window steps: the first installs the recorder, the second removes it
  // once the wait is over.
  auto recorder = std::make_shared<std::optional<MailtoRecorder>>();
  return {
      {"first content",
       [] {
         // Nothing else runs until the first document's content has arrived.
         return record().contents_loaded > 0;
       }},
      {"set-up",
       [] {
         // The comma operator runs the checks and then reports the step done.
         return set_up_checks(), true;
       }},
      {"resize edges",
       [] {
         return resize_edge_checks(), true;
       }},
      {"theme switch",
       [] {
         // Switches to the other theme and back, checking the background after each switch.
         const bool dark = desktop_dark();
         switch_desktop_theme(!dark);
         background_checks(page_background(!dark), "after a theme switch");
         // The process's background variable is read back, because a runtime started again would
         // inherit it.
         std::array<wchar_t, 16> variable{};
         GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", variable.data(),
                                 static_cast<DWORD>(variable.size()));
         // Compares the buffer's text, up to its null character, with the expected string.
         check(variable.data() == page_background(!dark),
               "a runtime started again after a theme switch starts in the new background");
         switch_desktop_theme(dark);
         background_checks(page_background(dark), "after switching back");
         return true;
       }},
      {"text size",
       [] {
         scale_checks("at start");
         // 150 percent, then the value removed again, with the scale checked after each.
         set_text_size(150);
         scale_checks("at 150 percent");
         set_text_size(std::nullopt);
         scale_checks("back at the default");
         return true;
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
      {"context menu",
       [] {
         return context_menu_checks(), true;
       }},
      {"new windows",
       [recorder] {
         recorder->emplace();
         // The runtime does not say which frame asked: the app's page or one of its frames alike.
         const std::vector<std::pair<std::wstring, std::wstring>> requests = {
             {L"https://evil.example/frame.html", L"mailto:from_frame"},
             {app_page(), L"mailto:from_app_page"}};
         for (const auto& [source, address] : requests) {
           // Each request must be handled by the host, with no window given to the runtime.
           const auto outcome = new_window_from(source, address);
           check(outcome.handled && !outcome.window_given,
                 "a new window is not opened: asked from " + utf8(source));
         }
         return true;
       }},
      {"new windows open nothing",
       [recorder, waited = 0]() mutable {
         // Fourteen ticks give reg.exe time to record an address if one had been opened.
         if (++waited < 15) return false;
         check(!opened_address(), "a new window's address is not opened by the host");
         recorder->reset();
         return true;
       }},
      {"resize",
       [] {
         check(record().loops_in_callbacks == 0, "no message loop ran inside a runtime callback");
         const RECT before = client_rect();
         // The outer size is set to the client's size plus 60 by 40, so the client area has to
         // change.
         SetWindowPos(record().parent, nullptr, 10, 10, before.right + 60, before.bottom + 40,
                      SWP_NOZORDER);
         check(same(record().bounds.back(), expected_view_bounds()) && !same(client_rect(), before),
               "the web view follows a resize");
         // Maximised, there is no resize band, so the view must match the client area exactly.
         ShowWindow(record().parent, SW_MAXIMIZE);
         check(same(record().bounds.back(), client_rect()),
               "maximised, the web view fills the whole client area");
         const auto answers =
             call(Json::array({Json::array({40, "window.is_fullscreen", 0, Json::object()}),
                               Json::array({41, "window.theme", 0, Json::object()})}));
         // Not fullscreen, and a theme of either "light" or "dark".
         check(answers && (*answers)[0][2] == false &&
                   ((*answers)[1][2] == "light" || (*answers)[1][2] == "dark"),
               "window reads answer from the window");
         return true;
       }},
  };
}

// The runtime's own keys, where the page has the focus: a release build's page keeps its
// document, and opens neither a print dialog nor the developer tools; a development build's
// reload key reloads.
void browser_key_checks() {
  SetForegroundWindow(record().parent);
  // The focus goes to the parent; the host must pass it on to the runtime's child window.
  SetFocus(record().parent);
  check(GetFocus() == record().view_window, "the window's focus goes on to the page");
  const int contents = record().contents_loaded;
  const int devtools = record().devtools_opened;
  // An unchanged navigation id shows that no reload started.
  const UINT64 navigation = record().navigation_id;
  // F5 first: a development build must reload, and this check then ends.
  accelerator_key(VK_F5);
  if (dev_build()) {
    check(wait_until([contents] { return record().contents_loaded > contents; }),
          "a development build's reload key reloads the page");
    return;
  }
  // The reload, print and developer-tools keys, with the flags accelerator_key takes, as a person
  // would press them.
  accelerator_key('R', true);
  accelerator_key('P', true);
  accelerator_key(VK_F12);
  accelerator_key('I', true, true);
  // A reload the runtime runs starts its navigation at once.
  check(record().navigation_id == navigation && record().printed == 0 &&
            record().devtools_opened == devtools,
        "a release build's page is not reloaded, printed or inspected by the runtime's keys");
}

// What the page asks of the window through the runtime rather than the bridge changes nothing
// the person did not ask for: window.close() keeps the window, an element in fullscreen fills the
// view but leaves the window's size and place.
void window_request_checks() {
  // A call answered: whatever the host posted to its own loop before it has run.
  const auto round_trip = [] {
    // An answered call shows that the work the host posted to its loop has run.
    const auto answers =
        call(Json::array({Json::array({42, "app.bundle_type", 0, Json::object()})}));
    return answers && (*answers)[0][1] == 1;
  };
  window_close_requested();
  // Running window.close() of the page must leave the window visible.
  check(round_trip() && IsWindowVisible(record().parent) != FALSE,
        "window.close() of the page leaves the window and its page");
  const RECT window = window_rect();
  const RECT bounds = record().bounds.back();
  // Entering and leaving fullscreen must each leave the window rectangle and the view's bounds as
  // they were.
  full_screen_element_changed(true);
  check(round_trip() && same(window_rect(), window) && same(record().bounds.back(), bounds),
        "an element in fullscreen fills the web view, and the window keeps its size and place");
  full_screen_element_changed(false);
  check(round_trip() && same(window_rect(), window) && same(record().bounds.back(), bounds),
        "leaving fullscreen, the window and the web view are as they were");
}

// Navigations that are not a new document of the app: a fragment or pushState keeps the page's
// listeners and answers; a redirect away from the app's origin is stopped like any navigation.
void navigation_kind_checks() {
  // Handler 9 listens for "route" on the current document.
  call(Json::array(
      {Json::array({26, "event.listen", 0, Json{{"event", "route"}, {"handler", 9}}})}));
  const auto before = events_posted().size();
  const std::uint64_t document = record().document;
  // A fragment change within the document; the document id must stay the same through it.
  same_document_navigation(app_origin() + L"/index.html#/settings");
  const int number = next_message++;
  // Posted from the view's current source, which is now the address with the fragment.
  post_from(record().source,
            utf16(std::to_string(number) + ":[[27,\"event.emit\",0,{\"event\":\"route\"}]]"));
  check(wait_until([before] { return events_posted().size() > before; }) && answers_to(number) &&
            record().document == document,
        "after a same-document navigation the page keeps its listeners and its answers");
  // Takes the address back to the app's page for the redirect checks.
  same_document_navigation(app_page());

  // True here means the redirect was stopped; within the app's origin it must not be, and the page
  // must load.
  check(navigate_redirected(app_page(), L"https://evil.example/landing"),
        "a redirect to another origin is stopped");
  const int contents = record().contents_loaded;
  check(!navigate_redirected(app_origin() + L"/", app_page()) && wait_until([contents] {
    return record().contents_loaded > contents;
  }) && record().source == app_page(),
        "a redirect within the app's origin loads the app's page");
}

bool made_tray(int id) {
  // The id "crash" is reused each time, so a new tray succeeds only if the page's previous icon
  // was removed with its page.
  const auto made = call(Json::array({Json::array({id, "tray.new", 0, Json{{"id", "crash"}}})}));
  return made && (*made)[0][1] == 1;
}

// The app's page is back, with its content, after the runtime's error page.
bool page_back_after(int contents) {
  return wait_until([contents] {
    // Two more loads are needed: the runtime's error page, then the app's page.
    return record().source == app_page() && record().contents_loaded >= contents + 2;
  });
}

// The page's render process exits: the page is loaded again, or (within a crash loop) is not.
bool reloaded_after_render_exit() {
  // Counts from before the failure, to tell whether the host navigated at all.
  const std::size_t before = record().navigations.size();
  const int contents = record().contents_loaded;
  process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  // No new navigation means the host chose not to reload, as it does within a crash loop.
  if (record().navigations.size() == before) return false;
  return record().navigations.back() == app_page() && page_back_after(contents);
}

// The runtime's processes end or hang; the window must come back with the app's page.
std::vector<Step> process_failure_steps() {
  // Shared by the steps below: `before` counts navigations, or environments for the minimised
  // restart; `loaded` counts content loads.
  auto before = std::make_shared<std::size_t>();
  auto loaded = std::make_shared<int>();
  return {
      {"page process exits",
       [before] {
         check(made_tray(50), "the page makes a tray icon before its process fails");
         check(reloaded_after_render_exit(),
               "a page process that exited: the app's page replaces the runtime's error page");
         check(made_tray(51), "the failed page's objects are forgotten");
         return true;
       }},
      {"page unresponsive",
       [before] {
         *before = record().navigations.size();
         // The runtime starts reporting the page as unresponsive.
         page_hangs();
         return true;
       }},
      {"the page answers again",
       [before] {
         // Waits for the first report.
         if (record().unresponsive_reports < 1) return false;
         check(record().navigations.size() == *before, "one report of a hang reloads nothing");
         // The page answers, proves it with a call, then hangs again.
         page_answers();
         const auto answers =
             call(Json::array({Json::array({56, "app.bundle_type", 0, Json::object()})}));
         check(answers && (*answers)[0][1] == 1, "the page answers again");
         page_hangs();
         return true;
       }},
      {"the page hangs anew",
       [before] {
         // The second report, the first of the new hang, must not reload.
         if (record().unresponsive_reports < 2) return false;
         check(record().navigations.size() == *before,
               "a hang after the page answered is counted from its own first report");
         return true;
       }},
      {"the page stays unresponsive",
       [before] {
         // Waits for the reload, then requires three reports in all and exactly one new
         // navigation, to the app's page.
         if (record().navigations.size() == *before) return false;
         check(record().unresponsive_reports == 3 && record().navigations.size() == *before + 1 &&
                   record().navigations.back() == app_page(),
               "a page that stays unresponsive is loaded again");
         const int contents = record().contents_loaded;
         // Lets the reloaded page's content arrive, then a frame's process exits, which must not
         // navigate.
         wait_until([contents] { return record().contents_loaded > contents; });
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
         check(record().navigations.size() == *before + 1, "a frame's process leaves the page be");
         return true;
       }},
      {"browser process exits",
       [before, loaded] {
         check(made_tray(52), "the page makes a tray icon before the browser fails");
         *before = record().navigations.size();
         *loaded = record().contents_loaded;
         // The browser process ends; the next step waits for the host to build a new environment.
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
         return true;
       }},
      {"the web view starts again",
       [before, loaded] {
         // Done only once there is a second environment, a new navigation and new content.
         if (record().environments < 2 || record().navigations.size() == *before ||
             record().contents_loaded == *loaded) {
           return false;
         }
         check(record().controllers_closed == 1, "the dead controller is closed");
         // Two scripts in all: the first web view's and the new web view's.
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
      {"browser process exits while minimised",
       [before, loaded] {
         // Minimised before the browser fails; `before` now holds the count of environments, not
         // of navigations.
         ShowWindow(record().parent, SW_MINIMIZE);
         *before = static_cast<std::size_t>(record().environments);
         *loaded = record().contents_loaded;
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
         return true;
       }},
      {"the web view starts again hidden",
       [before, loaded] {
         // Waits for a new environment and its content.
         if (record().environments == static_cast<int>(*before) ||
             record().contents_loaded == *loaded) {
           return false;
         }
         // Still minimised, the new view must stay hidden and must never have been given bounds
         // that were refused.
         check(!record().visible && record().refused_bounds == 0,
               "started again while minimised, the view stays hidden, with no negative bounds");
         ShowWindow(record().parent, SW_RESTORE);
         check(record().visible && same(record().bounds.back(), expected_view_bounds()),
               "restored, the view shows and fills the window");
         return true;
       }},
  };
}

// A page whose render process dies on every load: after three deaths within a minute the person is
// asked whether to try again (which loads it) or quit (which ends the program with 101).
std::vector<Step> crash_loop_steps() {
  auto before = std::make_shared<std::size_t>();
  // Three deaths each reload the page; the fourth, within the minute, must load nothing, and
  // `before` keeps the count of navigations so a later retry can be seen.
  const auto dies_four_times = [before] {
    for (int death = 0; death < 3; ++death) {
      check(reloaded_after_render_exit(), "within the bound, the page is loaded again");
    }
    *before = record().navigations.size();
    // Nothing waits here: the host asks its question from the loop, which this step must leave.
    process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    check(record().navigations.size() == *before, "the fourth death within a minute loads nothing");
    return true;
  };
  // The question's texts, each a control of its own.
  const auto texts_in = [](HWND box) {
    // Each child's text, up to 255 characters, on a line of its own.
    std::wstring texts;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM into) {
          std::array<wchar_t, 256> text{};
          GetWindowTextW(child, text.data(), static_cast<int>(text.size()));
          *reinterpret_cast<std::wstring*>(into) += std::wstring(text.data()) + L"\n";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
  };
  // Makes a step that waits for the question's box, checks its texts, and presses `button`.
  const auto answer = [texts_in](int button) {
    return [button, texts_in] {
      HWND box = open_box();
      if (box == nullptr) return false;
      const std::wstring texts = texts_in(box);
      check(texts.find(L"The interface stopped working") != std::wstring::npos &&
                texts.find(L"&Try again") != std::wstring::npos &&
                texts.find(L"&Quit") != std::wstring::npos,
            "the person is told that the interface stopped working, and asked to try again or "
            "quit");
      PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
      return true;
    };
  };
  // Counts every visible dialog box of the thread, where open_box stops at the first.
  const auto boxes_open = [] {
    int open = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM count) {
          std::array<wchar_t, 16> name{};
          GetClassNameW(window, name.data(), static_cast<int>(name.size()));
          if (std::wstring_view(name.data()) == L"#32770" && IsWindowVisible(window) != FALSE) {
            ++*reinterpret_cast<int*>(count);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&open));
    return open;
  };
  return {
      {"the page keeps dying",
       [] {
         // Waits for the first content before the deaths begin.
         return record().contents_loaded > 0;
       }},
      {"four deaths", dies_four_times},
      {"dies while asked",
       [] {
         // Once the question is shown, the page dies once more.
         if (open_box() == nullptr) return false;
         process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
         return true;
       }},
      // Steps go on from the box's own loop, where a second question would open.
      {"try again",
       [boxes_open, answer, waited = 0]() mutable {
         // Two ticks pass first, so a second question would have time to open.
         if (++waited < 3) return false;
         check(boxes_open() == 1, "a death while the person is asked asks nothing more");
         // Trying again must load the page.
         return answer(IDRETRY)();
       }},
      {"tried again",
       [before] {
         // Waits for a navigation beyond the count kept at the fourth death.
         if (record().navigations.size() == *before) return false;
         check(record().navigations.back() == app_page(), "trying again loads the page");
         return true;
       }},
      {"four deaths more", dies_four_times},
      {"quit", answer(IDCANCEL)},
  };
}

// The runtime was uninstalled while the app ran, and then its browser process exited: the host
// cannot start the view again and must end as a failed start-up does.
std::vector<Step> runtime_gone_steps() {
  return {{"the browser process exits", [] {
             // Waits for content, then the browser process exits; the host is expected to end.
             if (record().contents_loaded == 0) return false;
             process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
             return true;
           }}};
}

// A newer runtime came while the app runs: the view moves to it when the person brings the window
// back from the taskbar, never under the page the person is looking at.
std::vector<Step> new_runtime_steps() {
  struct Before {
    int environments = 0;
    int contents = 0;
  };
  auto before = std::make_shared<Before>();
  return {
      {"a newer runtime",
       [before] {
         // Keeps the environment count, then announces a newer runtime while the page is in sight
         // and while minimised; neither may switch environments.
         before->environments = record().environments;
         new_browser_version();
         pump_for(300);
         check(record().environments == before->environments,
               "a newer runtime does not replace the page in sight");
         ShowWindow(record().parent, SW_MINIMIZE);
         pump_for(300);
         check(record().environments == before->environments, "nor while the window is minimised");
         // Restoring the window must then start exactly one new environment.
         before->contents = record().contents_loaded;
         ShowWindow(record().parent, SW_RESTORE);
         return true;
       }},
      {"the view moves to the newer runtime",
       [before] {
         // Waits until the new environment's content has arrived.
         if (record().environments == before->environments ||
             record().contents_loaded == before->contents) {
           return false;
         }
         check(record().environments == before->environments + 1 && record().visible &&
                   same(record().bounds.back(), expected_view_bounds()),
               "restored, the view starts again in a new environment and fills the window");
         const auto answers =
             call(Json::array({Json::array({55, "app.bundle_type", 0, Json::object()})}));
         check(answers && (*answers)[0][1] == 1, "the view on the newer runtime carries calls");
         return true;
       }},
  };
}

// The first document's content is late: the window shows all the same, in the page's background.
std::vector<Step> late_content_steps() {
  return {{"shown without content", [] {
             // Waits until the window is shown, then requires that no content came and only the
             // first navigation happened.
             if (IsWindowVisible(record().parent) == FALSE) return false;
             check(record().contents_loaded == 0 && record().navigations.size() == 1,
                   "the window shows after a short while when the page's content is late");
             return true;
           }}};
}

std::vector<Step> steps_for_build() {
  // Three scenarios play only their own steps; every other scenario plays the common steps
  // followed by the ones added below.
  if (playing() == "content-late") return late_content_steps();
  if (playing() == "crash-loop") return crash_loop_steps();
  if (playing() == "uninstalled-after-exit") return runtime_gone_steps();
  auto steps = common_steps();
  steps.push_back({"browser keys", [] {
                     return browser_key_checks(), true;
                   }});
  steps.push_back({"window requests", [] {
                     return window_request_checks(), true;
                   }});
  steps.push_back({"navigation kinds", [] {
                     return navigation_kind_checks(), true;
                   }});
  std::ranges::move(all_dialog_steps(), std::back_inserter(steps));
  std::ranges::move(opener_steps(), std::back_inserter(steps));
  std::ranges::move(gesture_steps(), std::back_inserter(steps));
  std::ranges::move(process_failure_steps(), std::back_inserter(steps));
  std::ranges::move(new_runtime_steps(), std::back_inserter(steps));
  if (dev_build()) {
    // Placed after "first content" and "set-up", before "resize edges".
    steps.insert(
        steps.begin() + 2,
        {{"server down",
          [] {
            // The server is reported down; the host must navigate to a notice whose text mentions
            // npm run dev.
            navigation_failed();
            check(record().html_navigations.size() == 1 &&
                      record().html_navigations.front().find(L"npm run dev") != std::wstring::npos,
                  "a server that is down shows how to start it");
            // The notice's own navigation comes later: one the page starts before it is stopped.
            check(navigation_cancelled(L"https://evil.example/", false),
                  "the page cannot navigate away while the shell's notice is on its way");
            return true;
          }},
         {"retry", [waited = 0]() mutable {
            // Gives up on its own at kPatience calls, two ticks before run_from would, so its own
            // check reports the failure rather than a timeout.
            if ((record().navigations.size() < 2 || record().source != app_page()) &&
                ++waited < kPatience) {
              return false;
            }
            check(record().navigations.size() == 2 && record().navigations.back() == app_page(),
                  "the page is loaded again after a while");
            // Three loads in all: the first page, the notice, and the page again.
            check(wait_until([] { return record().contents_loaded >= 3; }),
                  "the notice, then the page again, have their content");
            return true;
          }}});
  } else {
    steps.insert(steps.begin() + 2, {"page files", [] {
                                       return page_file_checks(), true;
                                     }});
  }
  return steps;
}

// Ends with the close control, which must end the program as closing the window does; the
// content-late run ends as the restart manager ends a program for an update (the session ends
// for this application alone). Should the program not end, the window is closed after a while
// and the program's runner sees the failure.
void finish() {
  // Flushed first, so the counts are written even if the program ends before the next line.
  std::fprintf(stderr, "stand-in: %d passed, %d failed\n", passed, failed);
  std::fflush(stderr);
  if (playing() == "content-late") {
    // The host must agree to end the session for this application before WM_ENDSESSION is sent.
    if (SendMessageW(record().parent, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP) != FALSE) {
      SendMessageW(record().parent, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    }
  } else {
    // The close gesture with the real secret, as the host's own script would post it.
    post_from(app_page(), gesture_message(L"close"));
  }
  // Only if the program is still running after five seconds: a failure is written and the window
  // is asked to close.
  later(5000, [] {
    std::fprintf(stderr, "FAIL: the program did not end when asked to\n");
    std::fflush(stderr);
    PostMessageW(record().parent, WM_CLOSE, 0, 0);
  });
}

void run_from(std::shared_ptr<std::vector<Step>> steps, std::size_t index, int waited) {
  // Every step is done.
  if (index == steps->size()) {
    finish();
    return;
  }
  Step& step = (*steps)[index];
  // A finished step moves on to the next one a tick later, with the wait count back at zero.
  if (step.run()) {
    later(kTick, [steps, index] { run_from(steps, index + 1, 0); });
  } else if (waited > kPatience) {
    check(false, step.name + ": timed out");
    later(kTick, [steps, index] { run_from(steps, index + 1, 0); });
  } else {
    // Tries the same step again a tick later, with one more tick counted.
    later(kTick, [steps, index, waited] { run_from(steps, index, waited + 1); });
  }
}

}  // namespace

void start_scenario() {
  save_document_scripts();
  // The steps are shared with each scheduled callback, which keeps them alive between ticks.
  run_from(std::make_shared<std::vector<Step>>(steps_for_build()), 0, 0);
}

}  // namespace stand_in
