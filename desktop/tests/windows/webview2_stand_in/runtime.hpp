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
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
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

// Arguments of an event whose handlers may cancel what the runtime was about to do. Every handler
// of the event gets the same arguments, so the last to set Cancel decides; `refusals` counts the
// handlers that cancelled.
template <class Stub>
class CancellableArgs : public Object<Stub> {
 public:
  using Object<Stub>::Object;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled_ = cancel != FALSE;
    if (cancelled_) ++refusals_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancelled_ ? TRUE : FALSE;
    return S_OK;
  }
  bool cancelled() const { return cancelled_; }
  int refusals() const { return refusals_; }

 private:
  bool cancelled_ = false;
  int refusals_ = 0;
};

// Text the caller frees with CoTaskMemFree, as the runtime hands it out.
LPWSTR co_text(const std::wstring& text);
std::string utf8(std::wstring_view text);
std::wstring utf16(std::string_view text);

// A navigation's arguments, for the view's NavigationStarting and for frames' navigations. A
// redirect raises the event again with the navigation's own id.
class NavigationArgs final : public CancellableArgs<StubICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationArgs(std::wstring uri, bool user, UINT64 id = 0, bool redirected = false)
      : CancellableArgs({&IID_ICoreWebView2NavigationStartingEventArgs}),
        uri_(std::move(uri)),
        user_(user),
        id_(id),
        redirected_(redirected) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = user_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override {
    *redirected = redirected_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }

 private:
  std::wstring uri_;
  bool user_;
  UINT64 id_;
  bool redirected_;
};

// A runtime callback to the host on the stack, for as long as the value lives. The runtime runs
// its callbacks one at a time and supports no message loop inside one: the stand-in reports any
// loop the host runs there (a message box, a synchronous shell call), and closes its boxes.
class InCallback {
 public:
  explicit InCallback(const char* name);
  InCallback(const InCallback&) = delete;
  InCallback& operator=(const InCallback&) = delete;
  ~InCallback();
};

// A token no other handler of any event has.
INT64 new_token();

// The handlers the host added for one event, each removed only by its own token.
template <class Handler>
class Event {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    const INT64 value = new_token();
    handlers_.emplace_back(value, handler);
    if (token != nullptr) token->value = value;
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(handlers_, [&](const auto& each) { return each.first == token.value; });
    return S_OK;
  }
  // Calls every handler, in the order added, each as one runtime callback.
  template <class Sender, class Args>
  void raise(const char* name, Sender* sender, Args* args) const {
    const auto handlers = handlers_;
    for (const auto& [token, handler] : handlers) {
      const InCallback scope(name);
      handler->Invoke(sender, args);
    }
  }
  std::size_t size() const { return handlers_.size(); }
  std::vector<IUnknown*> handlers() const {
    std::vector<IUnknown*> all;
    for (const auto& [token, handler] : handlers_) all.push_back(handler.Get());
    return all;
  }

 private:
  std::vector<std::pair<INT64, ComPtr<Handler>>> handlers_;
};

// The events of one web view.
struct Events {
  Event<ICoreWebView2WebMessageReceivedEventHandler> message;
  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  Event<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  Event<ICoreWebView2ContentLoadingEventHandler> content_loading;
  Event<ICoreWebView2DOMContentLoadedEventHandler> dom_content_loaded;
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  Event<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  Event<ICoreWebView2DownloadStartingEventHandler> download_starting;
  Event<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog;
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed;
  Event<ICoreWebView2PermissionRequestedEventHandler> permission_requested;
  Event<ICoreWebView2ContainsFullScreenElementChangedEventHandler> full_screen;
  // Defaults of the runtime the host turns off, and the frames it watches.
  Event<ICoreWebView2BasicAuthenticationRequestedEventHandler> basic_authentication;
  Event<ICoreWebView2LaunchingExternalUriSchemeEventHandler> external_scheme;
  Event<ICoreWebView2ClientCertificateRequestedEventHandler> client_certificate;
  Event<ICoreWebView2ContextMenuRequestedEventHandler> context_menu;
  // The environment's, which the host registers with each new web view.
  Event<ICoreWebView2NewBrowserVersionAvailableEventHandler> new_browser_version;
  Event<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
  Event<ICoreWebView2FrameCreatedEventHandler> frame_created;
  // Raised by the runtime whether or not the host listens; the host keeps their defaults.
  Event<ICoreWebView2SourceChangedEventHandler> source_changed;
  Event<ICoreWebView2HistoryChangedEventHandler> history_changed;
  Event<ICoreWebView2WindowCloseRequestedEventHandler> window_close;
  Event<ICoreWebView2ServerCertificateErrorDetectedEventHandler> certificate_error;
  Event<ICoreWebView2ScreenCaptureStartingEventHandler> screen_capture;
  Event<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key;  // the controller's
  Event<ICoreWebView2FocusChangedEventHandler> got_focus;                 // the controller's
  Event<ICoreWebView2FocusChangedEventHandler> lost_focus;                // the controller's

  std::size_t handlers() const;
  std::vector<IUnknown*> all() const;
};

// What the host did to the runtime, and the handlers it left with it.
struct Record {
  std::wstring user_data;
  std::wstring scheme;
  BOOL scheme_secure = FALSE;
  BOOL scheme_has_authority = FALSE;
  std::vector<std::wstring> scheme_origins;
  HWND parent = nullptr;
  HWND view_window = nullptr;            // the runtime's child window over the controller's bounds
  std::map<std::string, BOOL> settings;  // what the host put
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> html_navigations;
  std::vector<std::wstring> filters;
  std::vector<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> filter_contexts;
  std::vector<std::string> posted;   // delivered to the document
  std::vector<std::string> dropped;  // posted, and a navigation came before delivery
  std::vector<RECT> bounds;
  int devtools_opened = 0;
  int printed = 0;  // the runtime's print dialog, opened by its own key
  bool full_screen_element = false;
  UINT64 navigation_id = 0;  // the last navigation's, of the top document or a frame
  bool visible = false;
  bool closed = false;
  std::wstring source = L"about:blank";  // the address of the document the view shows
  std::uint64_t document = 0;            // documents committed so far
  int contents_loaded = 0;               // DOMContentLoaded raised so far
  bool shown_before_content = false;     // the host's window was visible before the first one
  std::wstring background_variable;      // what the process's environment asked, at creation
  std::optional<COREWEBVIEW2_COLOR> default_background;
  std::optional<double> rasterization_scale;  // what the host set, if it set one
  BOOL detects_monitor_scale = TRUE;          // the runtime tracks the monitor's scale itself
  int loops_in_callbacks = 0;

  Events events;

  std::size_t scripts_added = 0;  // document scripts in place, which the runtime says later
  int environments = 0;
  int controllers_closed = 0;

  // The runtime's failures (failures.cpp).
  int browser_exits = 0;         // every object made before the last one is dead
  int refused_bounds = 0;        // put_Bounds calls answered E_INVALIDARG
  int unresponsive_reports = 0;  // ProcessFailed raised for a hung page
};

// How the test asked the runtime to behave (SHELL_STAND_IN): "" for a sound runtime,
// "old-runtime", "fewer-interfaces" (runtime 112: newer than the host needs, without the
// interfaces that came later), "environment-never",
// "controller-fails-once", "controller-invalid-state", "script-fails" or "content-late" (the
// first document's content comes after seconds); "data-folder-denied" (the user-data folder cannot
// be created), "uninstalled-after-exit" (the browser process exits and the runtime is gone) or
// "crash-loop" (the page's render process dies again and again).
const std::string& playing();

Record& record();

// A setting as the page lives with it: what the host put, or the runtime's documented default.
BOOL setting(const std::string& name);

// The view the host was given, for events raised on it, and its controller.
ICoreWebView2* view();
ICoreWebView2Controller* controller();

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
  bool raised = false;  // the host's filters matched: its handlers were asked
  int status = 0;
  std::string headers;
  std::string body;
  ULONG body_references = 0;  // while the response and the reader hold the body
};
// A request of the app's top document, or with `frame_origin` of a frame of that origin; with
// `method` other than GET it carries the Origin header, as the runtime's requests do.
Response request(const std::wstring& uri, const std::wstring& frame_origin = {},
                 const std::wstring& method = L"GET");
bool navigation_cancelled(const std::wstring& uri, bool user_initiated);
void post_from(const std::wstring& source, const std::wstring& message,
               std::vector<std::wstring> files = {});
// A message that is not a string (postMessage({})), as JSON.
void post_json_from(const std::wstring& source, const std::wstring& json);
struct NewWindowOutcome {
  bool handled = false;
  bool window_given = false;
};
// What a new window's request says of the frame that asked (its kind is not filled in there).
ComPtr<ICoreWebView2FrameInfo> frame_info(const std::wstring& source);
// A deferral that runs `complete` when the host completes it, once.
ComPtr<ICoreWebView2Deferral> deferral(std::function<void()> complete);
NewWindowOutcome new_window_from(const std::wstring& frame_source, const std::wstring& uri);
bool download_cancelled();
// A script dialog's result, which counts once the event's deferral completes (or the handler
// returns, when it took none).
struct DialogOutcome {
  bool completed = false;
  bool accepted = false;
};
std::shared_ptr<const DialogOutcome> dialog_from(const std::wstring& uri,
                                                 COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                                 const std::wstring& message);
void navigation_failed();
// The runtime's navigation of the top document to `uri`, step by step from the message loop, as
// after Navigate: NavigationStarting, then (unless cancelled) the commit, with Source changing and
// ContentLoading, then DOMContentLoaded and NavigationCompleted.
void navigate(const std::wstring& uri, bool user_initiated);
// The commit of a navigation under way: the new document replaces the old one now.
void commit(const std::wstring& uri);
// A navigation of the top document to `uri` that the server redirects to `to`: NavigationStarting
// again for the redirect, with the same navigation id; what either cancels never commits. Answers
// whether it was cancelled.
bool navigate_redirected(const std::wstring& uri, const std::wstring& to);
// A fragment navigation or history.pushState to `uri`: Source changes, and the document stays.
void same_document_navigation(const std::wstring& uri);
void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// A newer runtime was installed while the app runs: raised on the newest environment.
void new_browser_version();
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

bool external_launch_cancelled(const std::wstring& uri);
// A right click on the app's page, on an editable element or a selection or neither, where the
// runtime's menu would hold `items` (by name; "separator" for a separator): the items the person
// then sees, none when the menus are off or the host handled the request.
std::vector<std::wstring> context_menu_shown(bool editable, bool selection,
                                             const std::vector<std::wstring>& items);
// A server of `host` asks for a client certificate; whether the host cancelled the request.
bool client_certificate_cancelled(const std::wstring& host);

// The runtime's failures as WebView2.idl documents them (failures.cpp).
// What a view or controller answers once it is closed or its browser process is gone.
inline const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// Whether a view and its controller still answer: not once the controller is closed, nor once
// the browser process that made them has exited.
struct Liveness {
  int browser = record().browser_exits;
  bool closed = false;
  bool answers() const { return !closed && browser == record().browser_exits; }
};
// After ProcessFailed of the browser process: every object it made is dead, its window and the
// handlers the host added go with it.
void browser_process_gone();
// The environment's BrowserProcessExited, later from the loop.
void raise_browser_process_exited();
// What CreateCoreWebView2EnvironmentWithOptions answers, as the test asked: a data folder that
// cannot be made, or, after a browser process exit, an uninstalled runtime.
HRESULT environment_refusal();
// A page's render process exited: a new one shows the runtime's error page.
void show_error_page();
// The page hangs: ProcessFailed (unresponsive) every little while, until the page answers or a new
// document replaces it.
void page_hangs();
void page_answers();

// "scheme://host[:port]" of `uri`, as the runtime compares origins.
std::wstring origin_of(const std::wstring& uri);
// SourceChanged (for a new document or not) and HistoryChanged, as a navigation raises them.
void source_changed(bool new_document);
void history_changed();

// Page-side events of page_events.cpp, whose default the host keeps or changes.
// window.close() in the top document.
void window_close_requested();
// An element of the page enters or leaves fullscreen.
void full_screen_element_changed(bool entered);
// A key pressed while the view has the focus (with Ctrl, Shift held or not); unless the host
// handles it, the runtime runs its own accelerator for it where browser keys are enabled.
void accelerator_key(UINT key, bool control = false, bool shift = false);
// What the host decided in an event it may defer: final once `completed`, when the handlers
// returned without a deferral or the deferral completed.
template <class Value>
struct Decision {
  bool completed = false;
  Value value{};
};
// A certificate the runtime cannot verify, for `uri`: the action the host chose.
std::shared_ptr<const Decision<COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION>>
server_certificate_error(const std::wstring& uri);
// getDisplayMedia() in a document of `source`; whether the host cancelled the runtime's picker.
std::shared_ptr<const Decision<bool>> screen_capture(const std::wstring& source);

}  // namespace stand_in
