#include "page_policy.hpp"

#include "script_dialog.hpp"
#include "shell/origin.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

constexpr const char* kOpenUrl = "opener.open_url";

// Whether the request came from the top document of the app's own origin.
bool from_app_top_document(ICoreWebView2NewWindowRequestedEventArgs* args,
                           std::string_view app_origin) {
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs3> with_frame;
  ComPtr<ICoreWebView2FrameInfo> frame;
  ComPtr<ICoreWebView2FrameInfo2> frame_kind;
  COREWEBVIEW2_FRAME_KIND kind = COREWEBVIEW2_FRAME_KIND_UNKNOWN;
  LPWSTR source = nullptr;
  if (FAILED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs3, &with_frame)) ||
      FAILED(with_frame->get_OriginalSourceFrameInfo(&frame)) || !frame ||
      FAILED(frame->QueryInterface(IID_ICoreWebView2FrameInfo2, &frame_kind)) ||
      FAILED(frame_kind->get_FrameKind(&kind)) || FAILED(frame->get_Source(&source))) {
    return false;
  }
  return kind == COREWEBVIEW2_FRAME_KIND_MAIN_FRAME && origin_of(take_text(source)) == app_origin;
}

// How the runtime names a document given as text.
bool is_notice_address(std::string_view uri) {
  return uri == "about:blank" || uri.starts_with("data:");
}

std::wstring wide(LPWSTR text) {
  const CoTaskString owned(text);
  return owned ? std::wstring(owned.get()) : std::wstring();
}

}  // namespace

PagePolicy::PagePolicy(Router& router, AppWindow& window, ICoreWebView2* view,
                       std::string app_origin, DialogMarks dialogs, const LoopTasks& tasks)
    : router_(router),
      window_(window),
      view_(view),
      app_origin_(std::move(app_origin)),
      dialogs_(std::move(dialogs)),
      tasks_(tasks) {
  view_->add_NavigationStarting(
      callback<ICoreWebView2NavigationStartingEventHandler>(
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return on_navigation_starting(args);
          })
          .Get(),
      &navigation_);
  view_->add_NewWindowRequested(
      callback<ICoreWebView2NewWindowRequestedEventHandler>(
          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return on_new_window(args);
          })
          .Get(),
      &new_window_);
  view_->add_ScriptDialogOpening(
      callback<ICoreWebView2ScriptDialogOpeningEventHandler>(
          [this](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
            return on_script_dialog(args);
          })
          .Get(),
      &dialog_);
  // The runtime would ask the person for the camera, location or notifications on behalf of
  // any page; the app asks for none of them.
  view_->add_PermissionRequested(
      callback<ICoreWebView2PermissionRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
            return S_OK;
          })
          .Get(),
      &permission_);
  // Nothing a page shows may write files: every download is cancelled before it starts.
  if (SUCCEEDED(view_->QueryInterface(IID_ICoreWebView2_4, &downloads_view_))) {
    downloads_view_->add_DownloadStarting(
        callback<ICoreWebView2DownloadStartingEventHandler>(
            [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
              args->put_Cancel(TRUE);
              args->put_Handled(TRUE);
              return S_OK;
            })
            .Get(),
        &download_);
  }
}

PagePolicy::~PagePolicy() {
  view_->remove_NavigationStarting(navigation_);
  view_->remove_NewWindowRequested(new_window_);
  view_->remove_ScriptDialogOpening(dialog_);
  view_->remove_PermissionRequested(permission_);
  if (downloads_view_) downloads_view_->remove_DownloadStarting(download_);
}

std::string PagePolicy::current_page() const {
  LPWSTR source = nullptr;
  return SUCCEEDED(view_->get_Source(&source)) ? take_text(source) : std::string();
}

// The event does not say which frame started a main-frame navigation, so none to another origin
// is taken as the app's: it is cancelled and opens nothing. Links of the app's page that should
// open elsewhere say so with target="_blank", which the click script sends to the opener.
HRESULT PagePolicy::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  const std::string address = SUCCEEDED(args->get_Uri(&uri)) ? take_text(uri) : std::string();
  // The notice's navigation comes later than the call that asked for it, perhaps after one the
  // page started: only the notice, which has no address of the web, may use the permission.
  if (allow_next_ && is_notice_address(address)) {
    allow_next_ = false;
    return S_OK;
  }
  if (address.empty() || origin_of(address) != app_origin_) args->put_Cancel(TRUE);
  return S_OK;
}

// The application has one window. A request of the app's own top document (window.open, a link
// with target "_blank" that no script took) hands its address to the opener as a call from the
// page, under the same checks as any call; refused addresses, and requests of any other frame,
// are dropped.
HRESULT PagePolicy::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);
  LPWSTR uri = nullptr;
  if (!from_app_top_document(args, app_origin_) || FAILED(args->get_Uri(&uri))) return S_OK;
  const std::string url = take_text(uri);
  const std::string page = current_page();
  if (url.empty()) return S_OK;
  // The answer has no one to go to.
  tasks_.post([&router = router_, &window = window_, url, page] {
    router.route(kOpenUrl, Json{{"url", url}}, Reply([](const Answer&) {}),
                 CallSource{.window = window, .page_url = page});
  });
  return S_OK;
}

// The text of a dialog the window may show, or nothing for one it refuses: alerts, confirms and
// prompts only when the app's top document marked them. The confirmation before leaving a page
// carries no text of the page's and cannot be marked; it is shown when the runtime names the
// app's origin for it, and asks only whether to leave.
std::optional<std::wstring> PagePolicy::dialog_text(
    ICoreWebView2ScriptDialogOpeningEventArgs* args) const {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  if (FAILED(args->get_Kind(&kind))) return std::nullopt;
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) {
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri)) || origin_of(take_text(uri)) != app_origin_) {
      return std::nullopt;
    }
  }
  LPWSTR text = nullptr;
  if (FAILED(args->get_Message(&text))) return std::nullopt;
  std::wstring message = wide(text);
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) return message;
  return dialogs_.read(message);
}

// Only the app's own page may put a dialog over the window; others get the dialog's cancelled
// answer at once.
HRESULT PagePolicy::on_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) const {
  auto shown = dialog_text(args);
  if (!shown) return S_OK;
  show_script_dialog(args, std::move(*shown), window_.native(),
                     to_utf16(window_.state().title).value_or(L""), tasks_);
  return S_OK;
}

}  // namespace shell::win32
