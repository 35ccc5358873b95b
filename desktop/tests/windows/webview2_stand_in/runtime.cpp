/*
 * Plays the browser runtime for the host's tests on Windows: it exports the loader's two entry
 * points, hands back COM objects for the environment, controller, view, settings and resource
 * responses, and writes what the host asks for into one shared Record that tests read back.
 * Asynchronous answers go through later(), which keys a closure by a timer on a hidden
 * message-only window, so completions arrive from the host's own message loop. The order is
 * environment creation, then CreateCoreWebView2Controller, whose completion resets the event slots
 * and builds a fresh View and Controller sharing one Liveness. InCallback marks a running
 * completion handler, and a probe timer then catches any message loop the host spins inside it.
 * The SHELL_STAND_IN variable, read once by playing(), picks a scenario that changes versions,
 * interfaces or failures.
 */
#include "runtime.hpp"

#include <array>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "shell/owned.hpp"

namespace stand_in {

namespace {

// The objects of the current run, read by the free functions below: view() and controller() return
// the first two, the focus forwarding and new_browser_version read them, and each successful
// controller completion replaces the view and the controller.
ComPtr<ICoreWebView2> the_view;
ComPtr<ICoreWebView2Controller> the_controller;
ComPtr<ICoreWebView2Environment> the_environment;

// What the host allocated with the task allocator for the runtime to free.
template <class T>
using CoTaskMemory = shell::Owned<T*, CoTaskMemFree>;

// The settings of the runtime the test plays: every one the host uses came before runtime 110.
std::initializer_list<const IID*> settings_interfaces() {
  // Built on the first call; returning the static list copies only the initializer_list itself,
  // and its backing array lives as long as the static, so every caller's copy stays valid.
  static const std::initializer_list<const IID*> all = {
      &IID_ICoreWebView2Settings,  &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
      &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6};
  return all;
}

// Each put_ stores its value in record().settings under the property's name, and setting() reads
// it back with the stated default for names never put. A new Settings is made per get_Settings
// call, but all of them write the one record, so the last put of a name wins whichever object took
// it.
class Settings final : public Object<StubICoreWebView2Settings6> {
 public:
  Settings() : Object(settings_interfaces()) {}
// #name turns the property into text, so put_IsScriptEnabled(FALSE) stores
// settings["IsScriptEnabled"] = FALSE.
#define STAND_IN_SETTING(name)                                \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { \
    record().settings[#name] = value;                         \
    return S_OK;                                              \
  }
  STAND_IN_SETTING(IsScriptEnabled)
  STAND_IN_SETTING(IsWebMessageEnabled)
  STAND_IN_SETTING(AreDefaultScriptDialogsEnabled)
  STAND_IN_SETTING(IsStatusBarEnabled)
  STAND_IN_SETTING(AreDevToolsEnabled)
  STAND_IN_SETTING(AreDefaultContextMenusEnabled)
  STAND_IN_SETTING(AreHostObjectsAllowed)
  STAND_IN_SETTING(IsZoomControlEnabled)
  STAND_IN_SETTING(IsBuiltInErrorPageEnabled)
  STAND_IN_SETTING(AreBrowserAcceleratorKeysEnabled)
  STAND_IN_SETTING(IsPinchZoomEnabled)
  STAND_IN_SETTING(IsSwipeNavigationEnabled)
  STAND_IN_SETTING(IsGeneralAutofillEnabled)
  STAND_IN_SETTING(IsPasswordAutosaveEnabled)
#undef STAND_IN_SETTING
};

// A runtime answers only the interfaces it had: an old one (109) those up to ICoreWebView2_10,
// runtime 112 those up to ICoreWebView2_17.
std::initializer_list<const IID*> view_interfaces() {
  static const std::initializer_list<const IID*> current = {
      &IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
      &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,
      &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
      &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
      &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
      &IID_ICoreWebView2_21, &IID_ICoreWebView2_22, &IID_ICoreWebView2_23, &IID_ICoreWebView2_24,
      &IID_ICoreWebView2_25, &IID_ICoreWebView2_26, &IID_ICoreWebView2_27};
  static const std::initializer_list<const IID*> old = {
      &IID_ICoreWebView2,   &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
      &IID_ICoreWebView2_5, &IID_ICoreWebView2_6, &IID_ICoreWebView2_7, &IID_ICoreWebView2_8,
      &IID_ICoreWebView2_9, &IID_ICoreWebView2_10};
  static const std::initializer_list<const IID*> fewer = {
      &IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
      &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,
      &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
      &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
      &IID_ICoreWebView2_17};
  // The list is chosen when each View is made and handed to Object; with no scenario set,
  // playing() is empty and the current list is used.
  if (playing() == "old-runtime") return old;
  return playing() == "fewer-interfaces" ? fewer : current;
}

// Closed, or dead with its browser process, a view answers its calls with a failure and takes no
// more handlers.
#define STAND_IN_ANSWERS() \
  if (!life_->answers()) { \
    return kClosed;        \
  }

// An event of the view or the controller: its handlers kept in the record's slot.
#define STAND_IN_EVENT(event, handler, slot)                                                      \
  HRESULT STDMETHODCALLTYPE add_##event(handler* added, EventRegistrationToken* token) override { \
    STAND_IN_ANSWERS()                                                                            \
    return record().events.slot.add(added, token);                                                \
  }                                                                                               \
  HRESULT STDMETHODCALLTYPE remove_##event(EventRegistrationToken token) override {               \
    return record().events.slot.remove(token);                                                    \
  }

// Every method but get_ContainsFullScreenElement and the remove_ half of each event first checks
// life_ and fails with kClosed once it no longer answers, so after close the host can still drop
// its tokens but cannot add handlers.
class View final : public Object<StubICoreWebView2_27> {
 public:
  // life_ is the same Liveness the Controller holds; Controller::Close sets closed on it, which
  // these checks read through answers().
  explicit View(std::shared_ptr<const Liveness> life)
      : Object(view_interfaces()), life_(std::move(life)) {}

  // Each call returns a new Settings with its reference detached to the caller.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    STAND_IN_ANSWERS()
    *settings = make<Settings>().Detach();
    return S_OK;
  }
  // The caller frees the copy with CoTaskMemFree, since co_text allocates it with CoTaskMemAlloc.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    STAND_IN_ANSWERS()
    *uri = co_text(record().source);
    return S_OK;
  }
  // The navigation itself happens later, from the message loop.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    STAND_IN_ANSWERS()
    if (record().scripts_added != record().scripts.size()) {
      std::fprintf(stderr, "FAIL: navigated before the document script was in place\n");
    }
    // Taken before the push, so only the first Navigate of the record also queues start_scenario.
    const bool first = record().navigations.empty();
    record().navigations.emplace_back(uri);
    // The address is copied into the closure because uri is only the caller's for the duration of
    // this call.
    later(0, [address = std::wstring(uri)] { navigate(address, false); });
    if (first) later(0, start_scenario);
    return S_OK;
  }
  // The HTML is only recorded; the page shown becomes about:blank, and no scenario is started
  // here.
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    STAND_IN_ANSWERS()
    record().html_navigations.emplace_back(html);
    later(0, [] { navigate(L"about:blank", false); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    STAND_IN_ANSWERS()
    // Added later: a document created before the handler runs has no script.
    record().scripts.emplace_back(script);
    // kept is captured by the step, so the handler stays reachable until its completion runs.
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> kept(handler);
    later(0, [kept] {
      // Under script-fails the handler gets E_FAIL and no id; otherwise scripts_added counts up
      // before the handler runs, so the host may navigate from inside the completion without
      // tripping the check in Navigate.
      const bool fails = playing() == "script-fails";
      if (!fails) ++record().scripts_added;
      // Marks the handler as running for the probe timer, which reports any message loop spun
      // inside it.
      const InCallback scope("AddScriptToExecuteOnDocumentCreated completion");
      if (kept) kept->Invoke(fails ? E_FAIL : S_OK, fails ? nullptr : L"1");
    });
    return S_OK;
  }
  // Delivered later, to the document shown then: a navigation in between drops it.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
    STAND_IN_ANSWERS()
    later(0, [text = utf8(message), document = record().document] {
      (record().document == document ? record().posted : record().dropped).push_back(text);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    STAND_IN_ANSWERS()
    record().filters.emplace_back(uri == nullptr ? L"" : uri);
    record().filter_contexts.push_back(context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override {
    STAND_IN_ANSWERS()
    ++record().devtools_opened;
    return S_OK;
  }
  // No life check: this still answers after close.
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override {
    *contains = record().full_screen_element ? TRUE : FALSE;
    return S_OK;
  }

  // Each line expands to add_ and remove_ for one event, the handlers kept in the named slot of
  // record().events.
  STAND_IN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message)
  STAND_IN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                 navigation_starting)
  STAND_IN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler,
                 navigation_completed)
  STAND_IN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, content_loading)
  STAND_IN_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler, dom_content_loaded)
  STAND_IN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window)
  STAND_IN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                 resource_requested)
  STAND_IN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_starting)
  STAND_IN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler, script_dialog)
  STAND_IN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed)
  STAND_IN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler,
                 permission_requested)
  STAND_IN_EVENT(ContainsFullScreenElementChanged,
                 ICoreWebView2ContainsFullScreenElementChangedEventHandler, full_screen)
  STAND_IN_EVENT(BasicAuthenticationRequested,
                 ICoreWebView2BasicAuthenticationRequestedEventHandler, basic_authentication)
  STAND_IN_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                 external_scheme)
  STAND_IN_EVENT(ClientCertificateRequested, ICoreWebView2ClientCertificateRequestedEventHandler,
                 client_certificate)
  STAND_IN_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler, context_menu)
  STAND_IN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                 frame_navigation_starting)
  STAND_IN_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler, frame_created)
  STAND_IN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler, source_changed)
  STAND_IN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler, history_changed)
  STAND_IN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, window_close)
  STAND_IN_EVENT(ServerCertificateErrorDetected,
                 ICoreWebView2ServerCertificateErrorDetectedEventHandler, certificate_error)
  STAND_IN_EVENT(ScreenCaptureStarting, ICoreWebView2ScreenCaptureStartingEventHandler,
                 screen_capture)

 private:
  // Read-only here; only the Controller changes closed.
  std::shared_ptr<const Liveness> life_;
};

// The controller reports its window's focus, later from the message loop, while the window is
// the view's.
LRESULT CALLBACK view_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Focus changes are only queued here; the event is raised later from a step, not from inside the
  // window message.
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    later(0, [window, got = message == WM_SETFOCUS] {
      // By then the window may be destroyed, replaced by a newer controller's window, or the
      // controller gone; any of these drops the event.
      if (window != record().view_window || IsWindow(window) == FALSE || !the_controller) return;
      // Null arguments: the focus events carry none.
      ComPtr<IUnknown> no_args;
      (got ? record().events.got_focus : record().events.lost_focus)
          .raise(got ? "GotFocus" : "LostFocus", the_controller.Get(), no_args.Get());
    });
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The runtime's own window, a child of the host's window over the controller's bounds: it takes
// the pointer over the page (answering every hit test with HTCLIENT), the focus and the painting.
HWND create_view_window(HWND parent) {
  // Registered once per process; a failed registration is cached too, so every later call returns
  // null.
  static const bool registered = [] {
    WNDCLASSW view_class{};
    view_class.lpfnWndProc = &view_window_procedure;
    view_class.hInstance = GetModuleHandleW(nullptr);
    view_class.lpszClassName = L"StandInWebView";
    view_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassW(&view_class) != 0;
  }();
  if (!registered) return nullptr;
  // Made with zero size and hidden: put_Bounds sizes it and put_IsVisible shows it.
  return CreateWindowExW(0, L"StandInWebView", L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Shares life_ with its View; its setters record what the host asked for in record() and move or
// show the runtime window to match.
class Controller final : public Object<StubICoreWebView2Controller3> {
 public:
  // Over the runtime's window, made when the host asked for the controller.
  Controller(HWND window, std::shared_ptr<Liveness> life, ComPtr<ICoreWebView2> view)
      : Object({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                &IID_ICoreWebView2Controller3}),
        window_(window),
        life_(std::move(life)),
        view_(std::move(view)) {}
  STAND_IN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler,
                 accelerator_key)
  STAND_IN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler, got_focus)
  STAND_IN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler, lost_focus)
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
    STAND_IN_ANSWERS()
    if (color.A != 0 && color.A != 255) return E_INVALIDARG;
    record().default_background = color;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override {
    STAND_IN_ANSWERS()
    if (!(scale > 0)) return E_INVALIDARG;
    record().rasterization_scale = scale;
    return S_OK;
  }
  // Accepts the two modes without recording anything and without the life check.
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) override {
    return mode == COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS ||
                   mode == COREWEBVIEW2_BOUNDS_MODE_USE_RASTERIZATION_SCALE
               ? S_OK
               : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL detect) override {
    record().detects_monitor_scale = detect;
    return S_OK;
  }
  // A rectangle of negative size is no place for the view: refused, the bounds stay.
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    STAND_IN_ANSWERS()
    if (bounds.right < bounds.left || bounds.bottom < bounds.top) {
      ++record().refused_bounds;
      return E_INVALIDARG;
    }
    // Every accepted rectangle is appended, so tests see the whole history and get_Bounds returns
    // the last.
    record().bounds.push_back(bounds);
    SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    STAND_IN_ANSWERS()
    *bounds = record().bounds.empty() ? RECT{} : record().bounds.back();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    STAND_IN_ANSWERS()
    record().visible = visible != FALSE;
    // SW_SHOWNA shows the window without activating it, so showing the view leaves the host's
    // activation alone.
    ShowWindow(window_, visible != FALSE ? SW_SHOWNA : SW_HIDE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    STAND_IN_ANSWERS()
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    STAND_IN_ANSWERS()
    SetFocus(window_);
    return S_OK;
  }
  // The runtime's window goes with the controller; a parent already destroyed took it along
  // while the page still ran in it. A browser process that exited took it already.
  HRESULT STDMETHODCALLTYPE Close() override {
    // Checked only while life_ answers, so a closed or dead view skips it.
    if (life_->answers() && IsWindow(window_) == FALSE) {
      std::fprintf(stderr, "FAIL: the controller was closed after its parent window was gone\n");
    }
    // A second Close neither destroys the window again nor counts again: controllers_closed counts
    // controllers, not calls.
    if (!life_->closed) {
      DestroyWindow(window_);
      ++record().controllers_closed;
    }
    life_->closed = true;
    record().closed = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    // Hands out the one view made with this controller, with a reference added for the caller.
    STAND_IN_ANSWERS()
    *view = view_.Get();
    view_->AddRef();
    return S_OK;
  }

 private:
  HWND window_;
  std::shared_ptr<Liveness> life_;
  ComPtr<ICoreWebView2> view_;
};
#undef STAND_IN_EVENT
#undef STAND_IN_ANSWERS

// Holds what the host gave CreateWebResourceResponse; response_headers casts the interface back to
// this class, so it expects a response made there.
class ResourceResponse final : public Object<StubICoreWebView2WebResourceResponse> {
 public:
  ResourceResponse(IStream* body, int status, std::wstring headers)
      : Object({&IID_ICoreWebView2WebResourceResponse}),
        body_(body),
        status_(status),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** body) override {
    *body = body_.Get();
    // A null body gives a null out pointer and no reference.
    if (body_) body_->AddRef();
    return S_OK;
  }
  const std::wstring& headers() const { return headers_; }

 private:
  ComPtr<IStream> body_;
  int status_;
  std::wstring headers_;
};

// Arguments for BrowserProcessExited: always a failed exit, naming the current process as the
// browser's.
class BrowserExitArgs final : public Object<StubICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  BrowserExitArgs() : Object({&IID_ICoreWebView2BrowserProcessExitedEventArgs}) {}
  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    *kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override {
    *id = GetCurrentProcessId();
    return S_OK;
  }
};

class Environment final : public Object<StubICoreWebView2Environment5> {
 public:
  Environment()
      : Object({&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
                &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
                &IID_ICoreWebView2Environment5}) {}
  // Its handlers stay with the environment, whatever browser process it is bound to.
  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override {
    // Kept in the environment, not in record().events, so a new controller's reset keeps them and
    // the handler-leak check never counts them.
    return browser_exited_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override {
    return browser_exited_.remove(token);
  }
  void browser_exited() {
    auto args = make<BrowserExitArgs>();
    browser_exited_.raise("BrowserProcessExited", this, args.Get());
  }
  HRESULT STDMETHODCALLTYPE
  add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                 EventRegistrationToken* token) override {
    // Unlike browser exits, these sit in record().events, so they count toward the leak check and
    // are cleared when a controller completes.
    return record().events.new_browser_version.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
    return record().events.new_browser_version.remove(token);
  }
  // The runtime's child window is in the parent before this returns; the controller over it
  // comes later.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // Recorded first, so tests and the focus forwarding find the parent and window even when the
    // controller fails.
    record().parent = parent;
    HWND window = create_view_window(parent);
    record().view_window = window;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> kept(handler);
    // As the runtime does, the controller arrives later, on the message loop.
    const bool fails = (playing() == "controller-fails-once" && record().environments == 1) ||
                       playing() == "controller-invalid-state";
    if (fails) {
      const HRESULT failure = playing() == "controller-invalid-state"
                                  ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
                                  : HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
      later(0, [kept, failure, window] {
        // The window just made is destroyed before the host hears of the failure, so no child is
        // left in the parent.
        DestroyWindow(window);
        const InCallback scope("controller completion");
        kept->Invoke(failure, nullptr);
      });
      return S_OK;
    }
    later(0, [kept, window] {
      // Every handler added to the previous view and controller must have been removed by its
      // token before a new controller arrives; any left are reported, then all slots are emptied.
      if (record().events.handlers() != 0) {
        std::fprintf(stderr,
                     "FAIL: %zu handlers of the old web view were not removed by their tokens\n",
                     record().events.handlers());
      }
      record().events = Events{};
      // One Liveness per controller: the new view and controller share it, while earlier objects
      // keep theirs.
      auto life = std::make_shared<Liveness>();
      the_view = make<View>(life);
      auto controller = make<Controller>(window, life, the_view);
      the_controller = controller;
      const InCallback scope("controller completion");
      kept->Invoke(S_OK, controller.Get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    *response = make<ResourceResponse>(content, status, headers).Detach();
    return S_OK;
  }

 private:
  Event<ICoreWebView2BrowserProcessExitedEventHandler> browser_exited_;
};

}  // namespace

// Once every process of the browser has gone, after its views' ProcessFailed.
void raise_browser_process_exited() {
  // The environment is captured now, so a later environment creation does not redirect the event;
  // the cast expects an object this file made.
  ComPtr<ICoreWebView2Environment> environment = the_environment;
  later(0, [environment] {
    if (environment) static_cast<Environment*>(environment.Get())->browser_exited();
  });
}

namespace {

// Pending steps by timer id; run_step erases each before running it.
std::map<UINT_PTR, std::function<void()>>& steps() {
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}

// The probe's timer, beside the steps' (which count up from 1): due at once, it goes off only when
// a message loop runs while a callback is on the stack.
constexpr UINT_PTR kProbeTimer = 0x7fff'ffff;
// Nesting depth of InCallback scopes; only the outermost one names the callback, resets the loop
// count and arms the probe.
int callback_depth = 0;
const char* callback_name = "";
int loops_in_this_callback = 0;

// Posts the answer as a WM_COMMAND to each visible window of that class on this thread; returning
// TRUE keeps the enumeration going.
BOOL CALLBACK close_box(HWND window, LPARAM answer) {
  std::array<wchar_t, 16> name{};
  GetClassNameW(window, name.data(), static_cast<int>(name.size()));
  if (std::wstring_view(name.data()) == L"#32770" && IsWindowVisible(window) != FALSE) {
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  }
  return TRUE;
}

// A loop inside a callback: reported once for the callback, and the host's boxes closed (the
// runtime would have left the handler on the stack for good).
void loop_in_callback(HWND window) {
  // Reported once per outermost callback, but the count keeps growing so the answers alternate.
  if (loops_in_this_callback++ == 0) {
    ++record().loops_in_callbacks;
    std::fprintf(stderr, "FAIL: a message loop ran inside the runtime's %s callback\n",
                 callback_name);
  }
  // After the increment the first loop has count 1 and sends IDCANCEL, the second has 2 and sends
  // IDOK.
  EnumThreadWindows(GetCurrentThreadId(), &close_box,
                    loops_in_this_callback % 2 == 0 ? IDOK : IDCANCEL);
  // Re-armed at 50 ms, so a loop that keeps running is caught again and any new box is closed.
  SetTimer(window, kProbeTimer, 50, nullptr);
}

// Steps run from a message-only window's timers: thread timers without a window did not reach their
// procedure under Wine once the host's own loop ran. None runs inside a callback: the runtime
// raises nothing while one is on the stack.
LRESULT CALLBACK run_step(HWND window, UINT message, WPARAM timer, LPARAM lparam) {
  if (message != WM_TIMER) return DefWindowProcW(window, message, timer, lparam);
  // Every timer is one-shot: killed before anything else is done.
  KillTimer(window, timer);
  // While a handler is on the stack, steps are pushed back by 10 ms rather than run; only the
  // probe firing here means the host pumped messages inside a callback.
  if (callback_depth > 0) {
    if (timer == kProbeTimer) {
      loop_in_callback(window);
    } else {
      SetTimer(window, timer, 10, nullptr);
    }
    return 0;
  }
  auto found = steps().find(timer);
  // A timer with no step left is ignored.
  if (found == steps().end()) return 0;
  // Moved out and erased before running, so a step that calls later() does not touch its own
  // entry.
  auto step = std::move(found->second);
  steps().erase(found);
  step();
  return 0;
}

HWND step_window() {
  static HWND window = [] {
    // The steps' window outlives the host's hold on this module: a host that stopped frees its
    // loader, then shows its failure in a box whose loop still dispatches the steps' timers.
    HMODULE self = nullptr;
    // Pinning keeps this module loaded for the rest of the process, so run_step stays callable
    // after the host frees it.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&run_step), &self);
    WNDCLASSW steps_class{};
    steps_class.lpfnWndProc = &run_step;
    steps_class.hInstance = GetModuleHandleW(nullptr);
    steps_class.lpszClassName = L"StandInSteps";
    RegisterClassW(&steps_class);
    // HWND_MESSAGE makes it message-only: never shown, yet it receives its WM_TIMER messages.
    return CreateWindowExW(0, L"StandInSteps", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

void record_scheme(ICoreWebView2EnvironmentOptions* options) {
  ComPtr<ICoreWebView2EnvironmentOptions4> with_schemes;
  // Null options, or options without ICoreWebView2EnvironmentOptions4, leave the previous scheme
  // record untouched.
  if (options == nullptr ||
      FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, &with_schemes))) {
    return;
  }
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  if (FAILED(with_schemes->GetCustomSchemeRegistrations(&count, &registrations))) return;
  const CoTaskMemory<ICoreWebView2CustomSchemeRegistration*> owned_registrations(registrations);
  // Cleared only once the registrations were read, so a failed read keeps the older origins.
  record().scheme_origins.clear();  // what the newest environment was given
  for (UINT32 index = 0; index < count; ++index) {
    const auto registration = wrl_compat::adopt(registrations[index]);
    LPWSTR name = nullptr;
    registration->get_SchemeName(&name);
    const CoTaskMemory<wchar_t> owned_name(name);
    // Each registration overwrites scheme, secure and authority, so with two registrations the
    // second's values remain, while origins from all of them accumulate.
    record().scheme = name == nullptr ? L"" : name;
    registration->get_TreatAsSecure(&record().scheme_secure);
    registration->get_HasAuthorityComponent(&record().scheme_has_authority);
    UINT32 origins = 0;
    LPWSTR* allowed = nullptr;
    registration->GetAllowedOrigins(&origins, &allowed);
    // The array and each origin string are task-allocated and freed here when their holders go.
    const CoTaskMemory<LPWSTR> owned_allowed(allowed);
    for (UINT32 at = 0; at < origins; ++at) {
      const CoTaskMemory<wchar_t> origin(allowed[at]);
      record().scheme_origins.emplace_back(origin.get());
    }
  }
}

}  // namespace

InCallback::InCallback(const char* name) {
  // Only the outermost scope arms the probe, due at once: it fires only if a message loop runs
  // before the destructor kills it.
  if (callback_depth++ == 0) {
    callback_name = name;
    loops_in_this_callback = 0;
    SetTimer(step_window(), kProbeTimer, 0, nullptr);
  }
}

InCallback::~InCallback() {
  // Killed when the outermost scope ends, so the probe never fires for a handler that already
  // returned.
  if (--callback_depth == 0) KillTimer(step_window(), kProbeTimer);
}

INT64 new_token() {
  // Tokens count up from 1 for the life of the process and never repeat across views.
  static INT64 next = 1;
  return next++;
}

std::size_t Events::handlers() const {
  return all().size();
}

// Gathers the handler pointers of every slot; handlers() counts them for the leak check when a
// controller completes.
std::vector<IUnknown*> Events::all() const {
  std::vector<IUnknown*> every;
  const auto add = [&every](const auto& event) {
    const auto handlers = event.handlers();
    every.insert(every.end(), handlers.begin(), handlers.end());
  };
  add(message);
  add(navigation_starting);
  add(navigation_completed);
  add(content_loading);
  add(dom_content_loaded);
  add(new_window);
  add(resource_requested);
  add(download_starting);
  add(script_dialog);
  add(process_failed);
  add(permission_requested);
  add(full_screen);
  add(basic_authentication);
  add(external_scheme);
  add(client_certificate);
  add(context_menu);
  add(new_browser_version);
  add(frame_navigation_starting);
  add(frame_created);
  add(source_changed);
  add(history_changed);
  add(window_close);
  add(certificate_error);
  add(screen_capture);
  add(accelerator_key);
  add(got_focus);
  add(lost_focus);
  return every;
}

LPWSTR co_text(const std::wstring& text) {
  // Room for the terminator too: "ab" takes 3 wchar_t, and the copy includes the null.
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::string utf8(std::wstring_view text) {
  // Empty input returns at once without calling the conversion.
  if (text.empty()) return {};
  // The first call asks for the byte count, the second fills a string of exactly that size; with
  // an explicit length no terminator is counted, so L"é" gives size 2.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring utf16(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

const std::string& playing() {
  static const std::string asked = [] {
    std::array<char, 64> value{};
    // A value of 64 characters or more returns the size it needs, which is not below 64, so it
    // counts as no scenario, as does an unset variable (0).
    const DWORD size = GetEnvironmentVariableA("SHELL_STAND_IN", value.data(), value.size());
    return size > 0 && size < value.size() ? std::string(value.data(), size) : std::string();
  }();
  return asked;
}

Record& record() {
  static Record the_record;
  return the_record;
}

BOOL setting(const std::string& name) {
  // The defaults WebView2.idl states; every boolean setting but password autosave starts on.
  const auto put = record().settings.find(name);
  // A put value wins; the default applies only to names never put.
  if (put != record().settings.end()) return put->second;
  return name == "IsPasswordAutosaveEnabled" ? FALSE : TRUE;
}

ICoreWebView2* view() {
  return the_view.Get();
}

ICoreWebView2Controller* controller() {
  return the_controller.Get();
}

void new_browser_version() {
  // Raised at once, not through later(), on the handlers of record().events with the current
  // environment as sender.
  ComPtr<IUnknown> no_args;
  record().events.new_browser_version.raise("NewBrowserVersionAvailable", the_environment.Get(),
                                            no_args.Get());
}

void later(UINT delay, std::function<void()> step) {
  static UINT_PTR next_timer = 1;
  // Timer ids count up from 1 and are never reused; the timer fires only when a message loop next
  // runs, so storing the step after SetTimer still finds it.
  const UINT_PTR timer = next_timer++;
  SetTimer(step_window(), timer, delay, nullptr);
  steps()[timer] = std::move(step);
}

// Writes the scripts the host added, joined in order as UTF-8, beside this module's own file.
void save_document_scripts() {
  HMODULE self = nullptr;
  // Finds the module holding this function without adding a load reference.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&save_document_scripts), &self);
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(self, path.data(), MAX_PATH));
  // Keeps the directory with its trailing backslash: C:\x\loader.dll becomes
  // C:\x\document_script.js.
  path = path.substr(0, path.find_last_of(L'\\') + 1) + L"document_script.js";
  std::string text;
  for (const auto& script : record().scripts) text += utf8(script);
  std::ofstream file(std::filesystem::path(path), std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "FAIL: the document script could not be saved to %s\n",
                 utf8(path).c_str());
    return;
  }
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string response_headers(ICoreWebView2WebResourceResponse* response) {
  // The cast expects a response made by CreateWebResourceResponse here.
  return utf8(static_cast<ResourceResponse*>(response)->headers());
}

}  // namespace stand_in

// The loader's two functions, as the host resolves them from WebView2Loader.dll.
extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                               LPWSTR* version) {
  // The version string follows the scenario, matching the view interfaces those scenarios answer.
  const std::string& playing = stand_in::playing();
  *version = stand_in::co_text(playing == "old-runtime"        ? L"109.0.1518.78"
                               : playing == "fewer-interfaces" ? L"112.0.1722.64"
                                                               : L"131.0.2903.112");
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
  // Recorded before any refusal, so a test sees what the host passed even when creation fails.
  stand_in::record().user_data = user_data == nullptr ? L"" : user_data;
  std::array<wchar_t, 32> background{};
  const DWORD size = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR",
                                             background.data(), background.size());
  // Unset gives 0 and an empty string; a value of 32 characters or more returns a larger needed
  // size and is recorded as empty too.
  stand_in::record().background_variable =
      size < background.size() ? std::wstring(background.data(), size) : std::wstring();
  stand_in::record_scheme(options);
  // A refusal is returned synchronously, before environments is counted and before any handler is
  // kept.
  if (const HRESULT refused = stand_in::environment_refusal(); FAILED(refused)) return refused;
  // environments counts environment creations that got past the refusal, from 1;
  // controller-fails-once reads it.
  std::fprintf(stderr, "stand-in: environment %d created\n", ++stand_in::record().environments);
  // A runtime that never answers keeps the handler and never calls it.
  stand_in::ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> kept(completed);
  if (stand_in::playing() == "environment-never") {
    // The handler is parked in a function-local static, so it stays referenced and is never
    // invoked.
    static auto never = kept;
    return S_OK;
  }
  stand_in::later(0, [kept] {
    // Made inside the step, so the_environment changes only when the host hears of it.
    stand_in::the_environment = stand_in::make<stand_in::Environment>();
    const stand_in::InCallback scope("environment completion");
    kept->Invoke(S_OK, stand_in::the_environment.Get());
  });
  return S_OK;
}
