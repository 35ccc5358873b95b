#include "page_policy.hpp"

#include "script_dialog.hpp"
#include "shell/origin.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

// How the runtime names a document given as text.
bool is_notice_address(std::string_view uri) {
  return uri == "about:blank" || uri.starts_with("data:");
}

std::wstring wide(LPWSTR text) {
  const CoTaskString owned(text);
  return owned ? std::wstring(owned.get()) : std::wstring();
}

}  // namespace

PagePolicy::PagePolicy(AppWindow& window, ICoreWebView2* view, std::string app_origin,
                       DialogMarks dialogs, const LoopTasks& tasks)
    : window_(window),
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

// The event does not say which frame started a main-frame navigation, so none to another origin
// is taken as the app's: it is cancelled and opens nothing. Links of the app's page that should
// open elsewhere say so with a target of a new window, which the click script sends to the opener.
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

// The application has one window, and the runtime does not say which frame asked for another
// (the frame information of the request carries no kind): none opens. The app's top document
// hands what it asks for to the opener itself, through its click script and window.open.
HRESULT PagePolicy::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  args->put_Handled(TRUE);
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
