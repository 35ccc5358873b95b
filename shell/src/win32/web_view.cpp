#include "web_view.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "bridge.hpp"
#include "crash_loop_question.hpp"
#include "edit_menu.hpp"
#include "first_content.hpp"
#include "page_background.hpp"
#include "page_policy.hpp"
#include "page_requests.hpp"
#include "runtime_defaults.hpp"
#include "shell/crash_loop.hpp"
#include "shell/dev_server_page.hpp"
#include "shell/origin.hpp"
#include "shell/platform.hpp"
#include "shell/windows_text.hpp"
#include "text_scale.hpp"
#include "webview2.hpp"
#include "webview2_loader.hpp"

namespace shell::win32 {

namespace {

constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT_PTR kRecoverTimer = 2;
constexpr UINT_PTR kCrashLoopTimer = 4;
// How long start-up waits for each step the runtime takes; a runtime that starts cold on a slow
// disk takes seconds, one that never answers would leave a process without a window. A machine
// slower still may be given more with SHELL_RUNTIME_WAIT_SECONDS (1 to 600).
constexpr DWORD kStartupWaitSeconds = 60;
constexpr DWORD kMaxStartupWaitSeconds = 600;

DWORD startup_wait_seconds() {
  std::array<char, 8> value{};
  const DWORD size = GetEnvironmentVariableA("SHELL_RUNTIME_WAIT_SECONDS", value.data(),
                                             static_cast<DWORD>(value.size()));
  DWORD seconds = 0;
  if (size == 0 || size >= value.size()) return kStartupWaitSeconds;
  const auto [end, error] = std::from_chars(value.data(), value.data() + size, seconds);
  if (error != std::errc() || end != value.data() + size || seconds == 0 ||
      seconds > kMaxStartupWaitSeconds) {
    return kStartupWaitSeconds;
  }
  return seconds;
}
// The runtime reports an unresponsive page every few seconds while it stays so: a report that
// follows another within this time, with no word from the page between them, reloads it.
constexpr ULONGLONG kUnresponsiveRunMs = 15'000;
// The SDK's answer when options differ from a browser process already running: trying again
// gives the same answer.
const HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// What the person is told when the runtime would not create the environment or its view: only a
// runtime that is missing or gone asks them to install it.
std::string creation_failure(std::string_view step, HRESULT result,
                             const std::filesystem::path& user_data) {
  const std::string what = std::string(step) + ": " + hresult_text(result);
  if (result == E_ACCESSDENIED || result == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) {
    return what + ". The web view keeps its data in the folder " +
           to_utf8(user_data.native()).value_or("?") +
           ", which cannot be created or written: remove what is in its place or give your "
           "account access to it, and start the program again";
  }
  if (result == kInvalidState) {
    return what +
           ". A web view of another program runs with the same data folder and other "
           "options: close that program and start this one again";
  }
  return runtime_missing(what);
}

// Runs the thread's message loop until `done`, since the runtime answers through it; gives up
// after the start-up wait, or when the window is closed first.
std::expected<void, std::string> pump_until(const std::function<bool()>& done,
                                            std::string_view waiting_for) {
  static const DWORD wait_seconds = startup_wait_seconds();
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG{wait_seconds} * 1000;
  MSG message{};
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      return std::unexpected("the web view did not start: no answer from the runtime after " +
                             std::to_string(wait_seconds) + " seconds while " +
                             std::string(waiting_for));
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return std::unexpected(std::string("the window was closed before its web view was ready"));
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return {};
}

// The environment and controller arrive through callbacks on the message loop; start-up waits for
// them there. Shared with the callbacks, which the runtime may still call after start-up gave up.
struct Created {
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  std::optional<std::string> failure;
  HRESULT controller_result = S_OK;  // what creating the controller answered, once asked
  bool done() const { return controller || failure; }
};

// The page scheme is a secure origin with a host, so that the page behaves as one served over
// HTTPS; only the app's own origin may ask it for files.
ComPtr<ICoreWebView2EnvironmentOptions> environment_options(const PageSource& source) {
  auto options = Microsoft::WRL::Make<CoreWebView2EnvironmentOptions>();
  if (!options || !std::holds_alternative<PageFolder>(source)) return options;
  const std::wstring scheme = to_utf16(kPageScheme).value_or(L"");
  const std::wstring origin = to_utf16(app_origin(source)).value_or(L"");
  auto registration = Microsoft::WRL::Make<CoreWebView2CustomSchemeRegistration>(scheme.c_str());
  ComPtr<ICoreWebView2EnvironmentOptions4> with_schemes;
  if (!registration ||
      FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, &with_schemes))) {
    return options;
  }
  std::array<LPCWSTR, 1> allowed = {origin.c_str()};
  registration->SetAllowedOrigins(1, allowed.data());
  registration->put_TreatAsSecure(TRUE);
  registration->put_HasAuthorityComponent(TRUE);
  std::array<ICoreWebView2CustomSchemeRegistration*, 1> registrations = {registration.Get()};
  with_schemes->SetCustomSchemeRegistrations(1, registrations.data());
  return options;
}

// Web storage lives in the user's local application data, in the identifier's folder.
std::expected<std::filesystem::path, std::string> user_data_folder(const Identity& identity) {
  auto local = platform::known_directory(Directory::local_data);
  if (!local) return std::unexpected("the web view has no folder for its data: " + local.error());
  return *local / identity.identifier;
}

// The app's page is laid out for its window, not zoomed: no pinch on a touch screen, and no swipe
// that would take the window back or forward off its page. Runtimes older than these settings
// have neither gesture to turn off.
void apply_touch_settings(ICoreWebView2Settings* settings) {
  ComPtr<ICoreWebView2Settings5> pinch;
  if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings5, &pinch))) {
    pinch->put_IsPinchZoomEnabled(FALSE);
  }
  ComPtr<ICoreWebView2Settings6> swipe;
  if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings6, &swipe))) {
    swipe->put_IsSwipeNavigationEnabled(FALSE);
  }
}

// A release build keeps the runtime's menus only where it can reduce them to editing.
void apply_settings(ICoreWebView2Settings* settings, const WindowConfig& window, bool dev_server,
                    bool edit_menu) {
  settings->put_IsScriptEnabled(window.javascript_disabled ? FALSE : TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreHostObjectsAllowed(FALSE);
  // Dialogs come to the shell, which shows only those of the app's own page.
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(window.zoom_hotkeys ? TRUE : FALSE);
  settings->put_AreDevToolsEnabled(dev_server ? TRUE : FALSE);
  settings->put_AreDefaultContextMenusEnabled(dev_server || edit_menu ? TRUE : FALSE);
  settings->put_IsBuiltInErrorPageEnabled(dev_server ? TRUE : FALSE);
  // Reload and history keys would take a release build's window off its page.
  ComPtr<ICoreWebView2Settings3> keys;
  if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, &keys))) {
    keys->put_AreBrowserAcceleratorKeysEnabled(dev_server ? TRUE : FALSE);
  }
  apply_touch_settings(settings);
  // The window takes a session token: nothing typed into it is kept or offered again.
  ComPtr<ICoreWebView2Settings4> forms;
  if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings4, &forms))) {
    forms->put_IsGeneralAutofillEnabled(FALSE);
    forms->put_IsPasswordAutosaveEnabled(FALSE);
  }
}

// The runtime version that brought the newest of what the host needs: the page scheme's
// registration, which an older runtime ignores without a word (its window would stay blank).
// Credentials requests (ICoreWebView2_10) came before it.
constexpr std::string_view kNeededRuntime = "110.0.1587.40";

// Whether `version` ("major.minor.build.patch", perhaps followed by a channel's name) comes before
// `needed`; a version that cannot be read counts as too old.
bool older_than(std::string_view version, std::string_view needed) {
  const auto parts = [](std::string_view text) {
    std::array<unsigned, 4> numbers{};
    for (auto& number : numbers) {
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc()) return std::optional<std::array<unsigned, 4>>();
      text.remove_prefix(static_cast<std::size_t>(end - text.data()));
      if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    }
    return std::optional(numbers);
  };
  const auto found = parts(version);
  return !found || *found < *parts(needed);
}

std::string runtime_too_old(std::string_view version) {
  return "the Microsoft Edge WebView2 Runtime on this computer (version " + std::string(version) +
         ") is too old for this program, which needs version " + std::string(kNeededRuntime) +
         " or later. Update the Evergreen WebView2 Runtime from "
         "https://developer.microsoft.com/microsoft-edge/webview2/ and start the program again";
}

// What the host tells the session that keeps it: the browser process exited, a newer runtime can
// be used by a new environment, or the page's process died (answered with whether the page is
// loaded again).
struct RuntimeNews {
  std::function<void()> browser_exited;
  std::function<void()> newer_runtime;
  std::function<bool()> page_died;
};

void say(const char* event) {
  std::fprintf(stderr, "%s\n", event);
  std::fflush(stderr);
}

// One environment's web view in the app's window: dead with the runtime's browser process.
class WebView2Host final {
 public:
  WebView2Host(AppWindow& window, const AppConfig& config, Created created, RuntimeNews news)
      : window_(window),
        config_(config),
        dev_server_(std::holds_alternative<DevServer>(config.page_source)),
        origin_(app_origin(config.page_source)),
        url_(to_utf16(page_url(config.page_source, config.windows.front().page)).value_or(L"")),
        environment_(std::move(created.environment)),
        controller_(std::move(created.controller)),
        news_(std::move(news)) {}

  // Shown unless the window is minimised: a view that starts again then waits for its restore.
  std::expected<void, std::string> start(Router& router, std::string_view runtime_version,
                                         bool shown) {
    router_ = &router;
    if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_) {
      return std::unexpected(runtime_missing("the web view could not be created"));
    }
    ComPtr<ICoreWebView2_10> needed;
    if (older_than(runtime_version, kNeededRuntime) ||
        FAILED(view_->QueryInterface(IID_ICoreWebView2_10, &needed))) {
      return std::unexpected(runtime_too_old(runtime_version));
    }
    ComPtr<ICoreWebView2_11> menus;
    if (!dev_server_ && SUCCEEDED(view_->QueryInterface(IID_ICoreWebView2_11, &menus))) {
      edit_menu_.emplace(menus.Get());
    }
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(&settings))) {
      apply_settings(settings.Get(), config_.windows.front(), dev_server_, edit_menu_.has_value());
    }
    auto gestures = GestureChannel::open();
    if (!gestures) return std::unexpected(gestures.error());
    auto dialogs = DialogMarks::open();
    if (!dialogs) return std::unexpected(dialogs.error());
    if (auto added = add_document_script(Bridge::page_script(router, config_, *gestures, *dialogs));
        !added) {
      return std::unexpected(added.error());
    }

    auto tasks = LoopTasks::create();
    if (!tasks) return std::unexpected(tasks.error());
    tasks_.emplace(std::move(*tasks));
    bridge_.emplace(router, window_, view_.Get(), origin_, std::move(*gestures), *tasks_);
    policy_.emplace(window_, view_.Get(), origin_, std::move(*dialogs), *tasks_);
    defaults_.emplace(needed.Get());
    if (const auto* folder = std::get_if<PageFolder>(&config_.page_source)) {
      auto resources = platform::known_directory(Directory::resource);
      if (!resources) return std::unexpected(resources.error());
      requests_.emplace(environment_.Get(), view_.Get(), *resources / folder->folder);
    } else {
      view_->add_NavigationCompleted(
          callback<ICoreWebView2NavigationCompletedEventHandler>(
              [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                return on_navigation_completed(args);
              })
              .Get(),
          &completed_);
    }
    environment_->add_NewBrowserVersionAvailable(
        callback<ICoreWebView2NewBrowserVersionAvailableEventHandler>([this](
                                                                          ICoreWebView2Environment*,
                                                                          IUnknown*) {
          news_.newer_runtime();
          return S_OK;
        }).Get(),
        &newer_runtime_);
    view_->add_ProcessFailed(callback<ICoreWebView2ProcessFailedEventHandler>(
                                 [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                   return on_process_failed(args);
                                 })
                                 .Get(),
                             &process_failed_);
    // Whatever the page posts shows its process answers again.
    view_->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) {
              unresponsive_since_ = 0;
              return S_OK;
            })
            .Get(),
        &page_answered_);
    paint_background();
    apply_scale();
    first_content_.emplace(window_, needed.Get());
    controller_->put_IsVisible(shown ? TRUE : FALSE);
    view_->Navigate(url_.c_str());
    return {};
  }

  WebView2Host(const WebView2Host&) = delete;
  WebView2Host& operator=(const WebView2Host&) = delete;
  ~WebView2Host() {
    if (window_.native() != nullptr) KillTimer(window_.native(), kRetryTimer);
    if (view_) {
      if (dev_server_) view_->remove_NavigationCompleted(completed_);
      view_->remove_ProcessFailed(process_failed_);
      view_->remove_WebMessageReceived(page_answered_);
    }
    environment_->remove_NewBrowserVersionAvailable(newer_runtime_);
    first_content_.reset();
    edit_menu_.reset();
    requests_.reset();
    defaults_.reset();
    policy_.reset();
    bridge_.reset();
    controller_->Close();
  }

  void fit(const RECT& client) { controller_->put_Bounds(client); }
  void set_shown(bool shown) { controller_->put_IsVisible(shown ? TRUE : FALSE); }
  void window_moved() { controller_->NotifyParentWindowPositionChanged(); }
  void window_focused() { controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

  Rect bounds() const {
    RECT bounds{};
    controller_->get_Bounds(&bounds);
    return Rect{
        .position = {.x = bounds.left, .y = bounds.top},
        .size = {.width = bounds.right - bounds.left, .height = bounds.bottom - bounds.top}};
  }

  // The runtime opens its developer tools in a window of their own and offers no call to close
  // them: the person closes that window.
  std::expected<void, std::string> toggle_devtools() {
    if (!dev_server_) {
      return std::unexpected(std::string("the developer tools are only available in debug builds"));
    }
    if (FAILED(view_->OpenDevToolsWindow())) {
      return std::unexpected(std::string("the developer tools could not be opened"));
    }
    return {};
  }

  // What the view shows where the page has painted nothing yet; runtimes before the setting have
  // only the process's environment for it, read once as they start.
  void paint_background() const {
    const auto color = window_.background();
    ComPtr<ICoreWebView2Controller2> with_background;
    if (!color ||
        FAILED(controller_->QueryInterface(IID_ICoreWebView2Controller2, &with_background))) {
      return;
    }
    with_background->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{
        .A = 255, .R = GetRValue(*color), .G = GetGValue(*color), .B = GetBValue(*color)});
  }

  // The page is drawn at the monitor's scale times the system's text size; the runtime follows
  // only the monitor's by itself, so the host takes over both.
  void apply_scale() const {
    ComPtr<ICoreWebView2Controller3> scaled;
    if (FAILED(controller_->QueryInterface(IID_ICoreWebView2Controller3, &scaled))) return;
    scaled->put_ShouldDetectMonitorScaleChanges(FALSE);
    scaled->put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS);
    const double monitor = GetDpiForWindow(window_.native()) / double{USER_DEFAULT_SCREEN_DPI};
    scaled->put_RasterizationScale(monitor * text_scale());
  }

  // The page again, in a new document: what the old one held is forgotten.
  void reload() {
    router_->forget_page(window_.label());
    view_->Navigate(url_.c_str());
  }

  void timer_fired(UINT_PTR timer) {
    if (first_content_) first_content_->timer_fired(timer);
    if (timer != kRetryTimer) return;
    KillTimer(window_.native(), kRetryTimer);
    retrying_ = false;
    view_->Navigate(url_.c_str());
  }

 private:
  // The first document must not load before the bridge is in it: the runtime adds the script
  // later, and says so through the handler.
  std::expected<void, std::string> add_document_script(const std::string& text) {
    const auto script = to_utf16(text);
    if (!script) return std::unexpected(std::string("the page scripts are not UTF-8 text"));
    auto outcome = std::make_shared<std::optional<HRESULT>>();
    const HRESULT asked = view_->AddScriptToExecuteOnDocumentCreated(
        script->c_str(), callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                             [outcome](HRESULT result, LPCWSTR) {
                               *outcome = result;
                               return S_OK;
                             })
                             .Get());
    if (SUCCEEDED(asked)) {
      auto added =
          pump_until([&outcome] { return outcome->has_value(); }, "adding the page scripts");
      if (!added) return std::unexpected(added.error());
    }
    const HRESULT result = FAILED(asked) ? asked : **outcome;
    if (FAILED(result)) {
      return std::unexpected("the page scripts could not be added to the web view: " +
                             hresult_text(result));
    }
    return {};
  }

  // A crashed page process leaves the runtime's error page in the window, a crashed browser
  // process leaves every object of the runtime dead; the page's objects go as on a reload.
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (kind) {
      case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        say("the web view's browser process exited: starting the web view again");
        news_.browser_exited();
        return S_OK;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: {
        const ULONGLONG now = GetTickCount64();
        const bool stays =
            unresponsive_since_ != 0 && now - unresponsive_since_ < kUnresponsiveRunMs;
        unresponsive_since_ = stays ? 0 : now;
        if (!stays) return S_OK;
        say("the page's render process stays unresponsive: loading the page again");
        reload();
        return S_OK;
      }
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        if (news_.page_died()) {
          say("the page's render process exited: loading the page again");
          reload();
        } else {
          say("the page's render process exited: it keeps ending, so the interface is stopped");
          router_->forget_page(window_.label());
        }
        return S_OK;
      default:
        // Frames' processes and helpers: the runtime recovers them, the app's page goes on.
        return S_OK;
    }
  }

  // A development server that is not running: say how to start it, and try again shortly.
  HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = TRUE;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->get_IsSuccess(&success);
    args->get_WebErrorStatus(&status);
    LPWSTR source = nullptr;
    view_->get_Source(&source);
    if (success || status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED ||
        origin_of(take_text(source)) != origin_ || retrying_) {
      return S_OK;
    }
    const auto& server = std::get<DevServer>(config_.page_source);
    const auto notice = to_utf16(dev_server_down_page(server.url));
    policy_->allow_next_navigation();
    if (notice) view_->NavigateToString(notice->c_str());
    retrying_ =
        SetTimer(window_.native(), kRetryTimer, kDevServerRetrySeconds * 1000, nullptr) != 0;
    return S_OK;
  }

  AppWindow& window_;
  const AppConfig& config_;
  Router* router_ = nullptr;
  bool dev_server_;
  std::string origin_;
  std::wstring url_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  RuntimeNews news_;
  std::optional<LoopTasks> tasks_;  // goes after what posts to it
  std::optional<Bridge> bridge_;
  std::optional<PagePolicy> policy_;
  std::optional<RuntimeDefaults> defaults_;
  std::optional<EditMenu> edit_menu_;
  std::optional<PageRequests> requests_;
  std::optional<FirstContent> first_content_;
  EventRegistrationToken completed_{};
  EventRegistrationToken process_failed_{};
  EventRegistrationToken newer_runtime_{};
  EventRegistrationToken page_answered_{};
  ULONGLONG unresponsive_since_ = 0;  // the tick of the first report of a run of them
  bool retrying_ = false;
};

}  // namespace

namespace {

// One environment with its controller in `parent`, or why not.
std::shared_ptr<Created> create_once(const WebView2Loader& loader,
                                     const std::filesystem::path& user_data,
                                     const PageSource& source, HWND parent) {
  auto created = std::make_shared<Created>();
  const HRESULT started = loader.create_environment(
      user_data, environment_options(source).Get(),
      callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [created, parent, user_data](HRESULT result, ICoreWebView2Environment* environment) {
            if (FAILED(result) || environment == nullptr) {
              created->failure = creation_failure("the WebView2 environment could not be created",
                                                  FAILED(result) ? result : E_POINTER, user_data);
              return S_OK;
            }
            created->environment = environment;
            const HRESULT asked = environment->CreateCoreWebView2Controller(
                parent,
                callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                    [created, user_data](HRESULT outcome, ICoreWebView2Controller* controller) {
                      if (FAILED(outcome) || controller == nullptr) {
                        created->controller_result = FAILED(outcome) ? outcome : E_POINTER;
                        created->failure = creation_failure("the web view could not be created",
                                                            created->controller_result, user_data);
                      } else {
                        created->controller = controller;
                      }
                      return S_OK;
                    })
                    .Get());
            if (FAILED(asked)) {
              created->controller_result = asked;
              created->failure =
                  creation_failure("the web view could not be created", asked, user_data);
            }
            return S_OK;
          })
          .Get());
  if (FAILED(started)) {
    created->failure =
        creation_failure("the WebView2 environment could not be created", started, user_data);
  }
  return created;
}

// The SDK asks a host whose controller could not be created to try again from a new environment
// (a runtime update may have removed the version the first one used), except when the options
// clash with a browser process already running.
std::expected<Created, std::string> create_view(const WebView2Loader& loader,
                                                const std::filesystem::path& user_data,
                                                const PageSource& source, HWND parent) {
  std::shared_ptr<Created> created;
  for (int attempt = 0; attempt < 2; ++attempt) {
    created = create_once(loader, user_data, source, parent);
    const auto& current = *created;
    if (auto ready = pump_until([&current] { return current.done(); },
                                "creating the WebView2 environment and its web view");
        !ready) {
      return std::unexpected(ready.error());
    }
    const bool retry = !created->controller && FAILED(created->controller_result) &&
                       created->controller_result != kInvalidState;
    if (!retry) break;
  }
  if (created->failure) return std::unexpected(*created->failure);
  return std::move(*created);
}

// The view of the app's window across runtimes: when the runtime's browser process exits, every
// object it gave is dead, and the view starts again with a new environment. A page whose process
// keeps dying is not loaded again and again: the person is asked whether to try again or quit.
class WebViewSession final : public WebView, public HostedView {
 public:
  WebViewSession(WebView2Loader loader, std::filesystem::path user_data, AppWindow& window,
                 const AppConfig& config, Router& router)
      : loader_(std::move(loader)),
        user_data_(std::move(user_data)),
        window_(window),
        config_(config),
        router_(router) {}
  WebViewSession(const WebViewSession&) = delete;
  WebViewSession& operator=(const WebViewSession&) = delete;
  ~WebViewSession() override { window_.detach(); }

  std::expected<void, std::string> start() {
    auto created = create_view(loader_, user_data_, config_.page_source, window_.native());
    if (!created) return std::unexpected(created.error());
    host_ = std::make_unique<WebView2Host>(
        window_, config_, std::move(*created),
        RuntimeNews{.browser_exited = [this] { restart_later(); },
                    .newer_runtime = [this] { newer_runtime_ = true; },
                    .page_died =
                        [this] {
                          return page_died();
                        }});
    window_.attach(*this);
    if (auto started = host_->start(router_, loader_.version(), !minimised_); !started) {
      window_.detach();
      host_.reset();
      return std::unexpected(started.error());
    }
    return {};
  }

  void fit(const RECT& client) override {
    if (host_) host_->fit(client);
  }
  void window_moved() override {
    if (host_) host_->window_moved();
  }
  void window_focused() override {
    if (host_) host_->window_focused();
  }
  // A newer runtime needs a new environment, and the page starts again in it: that waits until the
  // person brings the window back from the taskbar, never under the page in sight.
  void set_shown(bool shown) override {
    if (host_) host_->set_shown(shown);
    if (shown && minimised_ && newer_runtime_) {
      newer_runtime_ = false;
      restart_later();
    }
    minimised_ = !shown;
  }
  // A runtime started again after its browser process exits starts in the new colour too.
  void background_changed() override {
    if (const auto color = window_.background()) start_web_views_in(*color);
    if (host_) host_->paint_background();
  }
  void scale_changed() override {
    if (host_) host_->apply_scale();
  }
  void window_closing() override {
    window_.detach();
    host_.reset();
  }
  Rect bounds() const override { return host_ ? host_->bounds() : Rect{}; }
  const std::optional<std::string>& stopped() const override { return stopped_; }
  std::expected<void, std::string> toggle_devtools() override {
    if (!host_) return std::unexpected(std::string("the web view is starting again"));
    return host_->toggle_devtools();
  }
  void timer_fired(UINT_PTR timer) override {
    if (timer == kCrashLoopTimer) {
      KillTimer(window_.native(), kCrashLoopTimer);
      ask_after_crash_loop();
      return;
    }
    if (timer != kRecoverTimer) {
      if (host_) host_->timer_fired(timer);
      return;
    }
    KillTimer(window_.native(), kRecoverTimer);
    window_.detach();
    host_.reset();
    router_.forget_page(window_.label());
    if (auto started = start(); !started) {
      stop("the web view could not start again after its browser process exited: " +
           started.error());
    }
  }

 private:
  bool page_died() {
    if (crash_loop_.recover_after_death()) return true;
    // The question is a message loop of its own: never inside the runtime's event, and one at a
    // time (the page may die again while it is open).
    if (!asking_) SetTimer(window_.native(), kCrashLoopTimer, 0, nullptr);
    return false;
  }

  void ask_after_crash_loop() {
    asking_ = true;
    const bool try_again = ask_to_try_again(window_.native(), config_.windows.front().title);
    asking_ = false;
    // The window may have been closed while the question was open.
    if (IsWindow(window_.native()) == FALSE || !host_) return;
    if (!try_again) {
      stop(std::string(kStoppedFailure));
      return;
    }
    crash_loop_.forgive();
    host_->reload();
  }

  // Closes the window for good: the program ends with `why`, as a failed start-up does.
  void stop(std::string why) {
    if (!stopped_) stopped_ = std::move(why);
    PostMessageW(window_.native(), WM_CLOSE, 0, 0);
  }

  // Not from inside the runtime's own event: its objects are released on the window's loop.
  void restart_later() { SetTimer(window_.native(), kRecoverTimer, 0, nullptr); }

  // The runtime's objects come through the loader's module: it stays loaded while they live.
  WebView2Loader loader_;
  std::filesystem::path user_data_;
  AppWindow& window_;
  const AppConfig& config_;
  Router& router_;
  std::unique_ptr<WebView2Host> host_;
  bool minimised_ = false;
  bool newer_runtime_ = false;  // installed since the environment was created
  CrashLoop crash_loop_;
  bool asking_ = false;  // whether the person is being asked after a crash loop
  std::optional<std::string> stopped_;
};

}  // namespace

std::expected<std::unique_ptr<WebView>, std::string> attach_web_view(AppWindow& window,
                                                                     const AppConfig& config,
                                                                     Router& router) {
  auto loader = WebView2Loader::load();
  if (!loader) return std::unexpected(loader.error());
  auto user_data = user_data_folder(config.identity);
  if (!user_data) return std::unexpected(user_data.error());
  if (const auto color = window.background()) start_web_views_in(*color);
  auto session = std::make_unique<WebViewSession>(std::move(*loader), std::move(*user_data), window,
                                                  config, router);
  if (auto started = session->start(); !started) return std::unexpected(started.error());
  return session;
}

}  // namespace shell::win32
