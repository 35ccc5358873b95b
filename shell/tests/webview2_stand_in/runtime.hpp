#pragma once

// A stand-in for the WebView2 runtime, for the host's tests only: the SDK's interfaces that the
// host uses, implemented over a record of what the host asked for. Everything else answers
// E_NOTIMPL, as a runtime too old for it would.
// The SDK's header needs the base Windows types, and constexpr flag operators, in front of it.
// clang-format off
#include <windows.h>
#include <enum_flags.h>
#include "webview2_stubs.hpp"
// clang-format on
#include <wrl/client.h>
#include <wrl/implements.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stand_in {

using Microsoft::WRL::ComPtr;

// A COM object over a generated stub: answers QueryInterface for `Stub`'s interface and the ones
// it extends, which share its table.
template <class Stub>
class Object : public Stub {
 public:
  explicit Object(std::initializer_list<const IID*> interfaces) : interfaces_(interfaces) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    bool known = IsEqualIID(iid, IID_IUnknown);
    for (const IID* each : interfaces_) known = known || IsEqualIID(iid, *each);
    if (!known) return E_NOINTERFACE;
    *object = static_cast<Stub*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::vector<const IID*> interfaces_;
  std::atomic<ULONG> references_{1};
};

template <class T, class... Arguments>
ComPtr<T> make(Arguments&&... arguments) {
  return Microsoft::WRL::Make<T>(std::forward<Arguments>(arguments)...);
}

// Text the caller frees with CoTaskMemFree, as the runtime hands it out.
LPWSTR co_text(const std::wstring& text);
std::string utf8(std::wstring_view text);
std::wstring utf16(std::string_view text);

// What the host did to the runtime, and the handlers it left with it.
struct Record {
  std::wstring user_data;
  std::wstring scheme;
  BOOL scheme_secure = FALSE;
  BOOL scheme_has_authority = FALSE;
  std::vector<std::wstring> scheme_origins;
  HWND parent = nullptr;
  HWND view_window = nullptr;  // the runtime's child window over the controller's bounds
  std::map<std::string, BOOL> settings;
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> html_navigations;
  std::vector<std::wstring> filters;
  std::vector<std::string> posted;
  std::vector<RECT> bounds;
  int devtools_opened = 0;
  bool visible = false;
  bool closed = false;
  std::wstring source;  // the address of the document the view shows

  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> download_starting;
  ComPtr<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission_requested;

  // Defaults of the runtime the host turns off.
  ComPtr<ICoreWebView2BasicAuthenticationRequestedEventHandler> basic_authentication;
  ComPtr<ICoreWebView2LaunchingExternalUriSchemeEventHandler> external_scheme;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
  ComPtr<ICoreWebView2FrameCreatedEventHandler> frame_created;

  std::size_t scripts_added = 0;  // document scripts in place, which the runtime says later
  int environments = 0;
  int controllers_closed = 0;
};

// How the test asked the runtime to behave (SHELL_STAND_IN): "" for a sound runtime,
// "old-runtime", "fewer-interfaces" (none newer than the host needs), "environment-never",
// "controller-fails-once", "controller-invalid-state" or "script-fails".
const std::string& playing();

Record& record();

// The view the host was given, for events raised on it.
ICoreWebView2* view();

// Calls `step` from the message loop, after `delay` milliseconds.
void later(UINT delay, std::function<void()> step);

// Writes the document scripts the host added, as the runtime would run them, to
// document_script.js beside the stand-in, for the page-side tests in a real browser.
void save_document_scripts();

// The header lines of a response the host made through the environment.
std::string response_headers(ICoreWebView2WebResourceResponse* response);

// The scenario: starts when the host first navigates.
void start_scenario();

// Page-side objects handed to the host's handlers.
struct Response {
  int status = 0;
  std::string headers;
  std::string body;
  ULONG body_references = 0;  // while the response and the reader hold the body
};
Response request(const std::wstring& uri);
bool navigation_cancelled(const std::wstring& uri, bool user_initiated);
void post_from(const std::wstring& source, const std::wstring& message,
               std::vector<std::wstring> files = {});
struct NewWindowOutcome {
  bool handled = false;
  bool window_given = false;
};
NewWindowOutcome new_window_from(const std::wstring& frame_source, COREWEBVIEW2_FRAME_KIND kind,
                                 const std::wstring& uri);
bool download_cancelled();
bool dialog_accepted_from(const std::wstring& uri);
void navigation_failed();
void content_loading();
void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// The state the host gave a page's request for `kind`; DEFAULT lets the runtime ask the person.
COREWEBVIEW2_PERMISSION_STATE permission_asked(COREWEBVIEW2_PERMISSION_KIND kind);

// Frames as the runtime reports them (frames.cpp): created in the main frame (`parent` null) or
// in another frame, navigated, destroyed.
ComPtr<ICoreWebView2Frame> frame_created(ICoreWebView2Frame* parent);
struct FrameNavigation {
  bool cancelled_by_view = false;   // what the view's FrameNavigationStarting handlers decided
  bool cancelled_by_frame = false;  // whether the frame's own NavigationStarting handlers refused
  bool cancelled = false;           // the outcome: the last handler to set Cancel decides
};
FrameNavigation frame_navigation(ICoreWebView2Frame* frame, const std::wstring& uri);
// Raises the frame's Destroyed event; answers how many handlers the host left on the frame.
int frame_destroyed(ICoreWebView2Frame* frame);
bool authentication_cancelled(const std::wstring& uri);

// A script dialog of a document at `uri` asking with `message` (dialogs.cpp), as the runtime
// raises it with default dialogs off; the outcome is known once `settled`, at once or when the
// host completes the deferral it took.
struct DialogOutcome {
  bool settled = false;
  bool accepted = false;
};
std::shared_ptr<DialogOutcome> dialog_opening(const std::wstring& uri,
                                              COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                              const std::wstring& message);
bool external_launch_cancelled(const std::wstring& uri);

}  // namespace stand_in
