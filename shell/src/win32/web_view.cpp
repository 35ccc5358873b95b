#include "web_view.hpp"

#include <array>
#include <filesystem>
#include <optional>

#include "bridge.hpp"
#include "page_policy.hpp"
#include "page_requests.hpp"
#include "shell/dev_server_page.hpp"
#include "shell/origin.hpp"
#include "shell/platform.hpp"
#include "shell/windows_text.hpp"
#include "webview2.hpp"
#include "webview2_loader.hpp"

namespace shell::win32 {

namespace {

constexpr UINT_PTR kRetryTimer = 1;

// The environment and controller arrive through callbacks on the message loop; start-up waits for
// them there.
struct Created {
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  std::optional<std::string> failure;
  bool done() const { return controller || failure; }
};

std::expected<void, std::string> wait_for(const Created& created) {
  MSG message{};
  while (!created.done()) {
    const BOOL received = GetMessageW(&message, nullptr, 0, 0);
    if (received == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return std::unexpected(std::string("the window was closed before its web view was ready"));
    }
    if (received < 0) {
      return std::unexpected("the event loop failed: " + os_error_text(GetLastError()));
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (created.failure) return std::unexpected(*created.failure);
  return {};
}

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

void apply_settings(ICoreWebView2Settings* settings, const WindowConfig& window, bool dev_server) {
  settings->put_IsScriptEnabled(window.javascript_disabled ? FALSE : TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreHostObjectsAllowed(FALSE);
  // Dialogs come to the shell, which shows only those of the app's own page.
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(window.zoom_hotkeys ? TRUE : FALSE);
  settings->put_AreDevToolsEnabled(dev_server ? TRUE : FALSE);
  settings->put_AreDefaultContextMenusEnabled(dev_server ? TRUE : FALSE);
  settings->put_IsBuiltInErrorPageEnabled(dev_server ? TRUE : FALSE);
  // Reload and history keys would take a release build's window off its page.
  ComPtr<ICoreWebView2Settings3> keys;
  if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, &keys))) {
    keys->put_AreBrowserAcceleratorKeysEnabled(dev_server ? TRUE : FALSE);
  }
}

class WebView2Host final : public WebView, public HostedView {
 public:
  WebView2Host(WebView2Loader loader, AppWindow& window, const AppConfig& config, Created created)
      : loader_(std::move(loader)),
        window_(window),
        config_(config),
        dev_server_(std::holds_alternative<DevServer>(config.page_source)),
        origin_(app_origin(config.page_source)),
        url_(to_utf16(page_url(config.page_source, config.windows.front().page)).value_or(L"")),
        environment_(std::move(created.environment)),
        controller_(std::move(created.controller)) {}

  std::expected<void, std::string> start(Router& router) {
    if (FAILED(controller_->get_CoreWebView2(&view_)) || !view_) {
      return std::unexpected(runtime_missing("the web view could not be created"));
    }
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(&settings))) {
      apply_settings(settings.Get(), config_.windows.front(), dev_server_);
    }
    auto gestures = GestureChannel::open();
    if (!gestures) return std::unexpected(gestures.error());
    const auto script = to_utf16(Bridge::page_script(router, config_, *gestures));
    if (!script) return std::unexpected(std::string("the page scripts are not UTF-8 text"));
    view_->AddScriptToExecuteOnDocumentCreated(script->c_str(), nullptr);

    bridge_.emplace(router, window_, view_.Get(), origin_, std::move(*gestures));
    policy_.emplace(router, window_, view_.Get(), origin_);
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
    window_.attach(*this);
    controller_->put_IsVisible(TRUE);
    view_->Navigate(url_.c_str());
    return {};
  }

  WebView2Host(const WebView2Host&) = delete;
  WebView2Host& operator=(const WebView2Host&) = delete;
  ~WebView2Host() override {
    window_.detach();
    if (window_.native() != nullptr) KillTimer(window_.native(), kRetryTimer);
    if (view_ && dev_server_) view_->remove_NavigationCompleted(completed_);
    requests_.reset();
    policy_.reset();
    bridge_.reset();
    controller_->Close();
  }

  void fit(const RECT& client) override { controller_->put_Bounds(client); }
  void window_moved() override { controller_->NotifyParentWindowPositionChanged(); }
  void window_focused() override {
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  Rect bounds() const override {
    RECT bounds{};
    controller_->get_Bounds(&bounds);
    return Rect{
        .position = {.x = bounds.left, .y = bounds.top},
        .size = {.width = bounds.right - bounds.left, .height = bounds.bottom - bounds.top}};
  }

  // The runtime opens its developer tools in a window of their own and offers no call to close
  // them: the person closes that window.
  std::expected<void, std::string> toggle_devtools() override {
    if (!dev_server_) {
      return std::unexpected(std::string("the developer tools are only available in debug builds"));
    }
    if (FAILED(view_->OpenDevToolsWindow())) {
      return std::unexpected(std::string("the developer tools could not be opened"));
    }
    return {};
  }

  void timer_fired(UINT_PTR timer) override {
    if (timer != kRetryTimer) return;
    KillTimer(window_.native(), kRetryTimer);
    retrying_ = false;
    view_->Navigate(url_.c_str());
  }

 private:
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

  // The runtime's objects come through the loader's module: it stays loaded while they live.
  WebView2Loader loader_;
  AppWindow& window_;
  const AppConfig& config_;
  bool dev_server_;
  std::string origin_;
  std::wstring url_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::optional<Bridge> bridge_;
  std::optional<PagePolicy> policy_;
  std::optional<PageRequests> requests_;
  EventRegistrationToken completed_{};
  bool retrying_ = false;
};

}  // namespace

std::expected<std::unique_ptr<WebView>, std::string> attach_web_view(AppWindow& window,
                                                                     const AppConfig& config,
                                                                     Router& router) {
  auto loader = WebView2Loader::load();
  if (!loader) return std::unexpected(loader.error());
  auto user_data = user_data_folder(config.identity);
  if (!user_data) return std::unexpected(user_data.error());

  // Shared with the callbacks, which the runtime may still call after start-up gave up.
  auto created = std::make_shared<Created>();
  HWND parent = window.native();
  const HRESULT started = loader->create_environment(
      *user_data, environment_options(config.page_source).Get(),
      callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [created, parent](HRESULT result, ICoreWebView2Environment* environment) {
            if (FAILED(result) || environment == nullptr) {
              created->failure = runtime_missing("the WebView2 environment could not be created: " +
                                                 hresult_text(result));
              return S_OK;
            }
            created->environment = environment;
            const HRESULT asked = environment->CreateCoreWebView2Controller(
                parent, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                            [created](HRESULT outcome, ICoreWebView2Controller* controller) {
                              if (FAILED(outcome) || controller == nullptr) {
                                created->failure = runtime_missing(
                                    "the web view could not be created: " + hresult_text(outcome));
                              } else {
                                created->controller = controller;
                              }
                              return S_OK;
                            })
                            .Get());
            if (FAILED(asked)) {
              created->failure =
                  runtime_missing("the web view could not be created: " + hresult_text(asked));
            }
            return S_OK;
          })
          .Get());
  if (FAILED(started)) {
    return std::unexpected(
        runtime_missing("the WebView2 environment could not be created: " + hresult_text(started)));
  }
  if (auto ready = wait_for(*created); !ready) return std::unexpected(ready.error());

  auto host =
      std::make_unique<WebView2Host>(std::move(*loader), window, config, std::move(*created));
  if (auto started_host = host->start(router); !started_host) {
    return std::unexpected(started_host.error());
  }
  return host;
}

}  // namespace shell::win32
