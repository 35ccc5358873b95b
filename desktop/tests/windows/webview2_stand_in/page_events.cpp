// Events the runtime raises whether or not the host listens, with the runtime's own default when
// no handler changes it: history, closing, fullscreen, keys, certificates and screen capture.
#include <functional>
#include <memory>

#include "runtime.hpp"

namespace stand_in {

namespace {

// IsNewDocument is true when commit raises SourceChanged and false when same_document_navigation
// raises it.
class SourceChangedArgs final : public Object<StubICoreWebView2SourceChangedEventArgs> {
 public:
  explicit SourceChangedArgs(bool new_document)
      : Object({&IID_ICoreWebView2SourceChangedEventArgs}), new_document_(new_document) {}
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
    *value = new_document_ ? TRUE : FALSE;
    return S_OK;
  }

 private:
  bool new_document_;
};

class KeyArgs final : public Object<StubICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  explicit KeyArgs(UINT key)
      : Object({&IID_ICoreWebView2AcceleratorKeyPressedEventArgs}), key_(key) {}
  // Always a key-down; no key-up is ever reported.
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    *kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
    *key = key_;
    return S_OK;
  }
  // A first press: repeat count 1, the key's scan code, not repeated.
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override {
    *lparam = static_cast<INT>(1 | (MapVirtualKeyW(key_, MAPVK_VK_TO_VSC) << 16));
    // For example, a scan code of 0x13 gives 0x130001: bit 0 holds the repeat count and bits 16
    // and up hold the scan code.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    *status = COREWEBVIEW2_PHYSICAL_KEY_STATUS{.RepeatCount = 1,
                                               .ScanCode = MapVirtualKeyW(key_, MAPVK_VK_TO_VSC),
                                               .IsExtendedKey = FALSE,
                                               .IsMenuKeyDown = FALSE,
                                               .WasKeyDown = FALSE,
                                               .IsKeyReleased = FALSE};
    return S_OK;
  }
  // A handler that sets Handled stops accelerator_key from running the runtime's own shortcut.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_ ? TRUE : FALSE;
    return S_OK;
  }
  bool handled() const { return handled_; }

 private:
  UINT key_;
  bool handled_ = false;
};

// An event's decision, taken when the handlers return unless one of them took a deferral, and then
// when the deferral completes.
template <class Value>
class Deferrable {
 public:
  // The decision is shared with the deferral's completion, so the caller can read completed and
  // value later, even after the arguments are released.
  std::shared_ptr<const Decision<Value>> decision() const { return decision_; }
  // Once deferred, handled() no longer settles anything. Completing the deferral computes the
  // value from the arguments at that moment and marks the decision completed; the lambda holds its
  // own share of the decision.
  HRESULT defer(ICoreWebView2Deferral** taken, std::function<Value()> value) {
    deferred_ = true;
    *taken = deferral([decision = decision_, value = std::move(value)] {
               decision->value = value();
               decision->completed = true;
             }).Detach();
    return S_OK;
  }
  // Called after the handlers return; without a deferral, the value given becomes final at once.
  void handled(Value value) {
    if (deferred_) return;
    decision_->value = value;
    decision_->completed = true;
  }

 private:
  std::shared_ptr<Decision<Value>> decision_ = std::make_shared<Decision<Value>>();
  bool deferred_ = false;
};

class CertificateErrorArgs final
    : public Object<StubICoreWebView2ServerCertificateErrorDetectedEventArgs> {
 public:
  explicit CertificateErrorArgs(std::wstring uri)
      : Object({&IID_ICoreWebView2ServerCertificateErrorDetectedEventArgs}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_ErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION* action) override {
    *action = action_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) override {
    action_ = action;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** taken) override {
    // The completion holds a reference to the arguments, so a handler may still put Action after
    // it returns and before it completes the deferral.
    return deferrable.defer(taken,
                            [self = ComPtr<CertificateErrorArgs>(this)] { return self->action_; });
  }
  // Stays DEFAULT unless a handler puts another action.
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action() const { return action_; }
  Deferrable<COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION> deferrable;

 private:
  std::wstring uri_;
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action_ =
      COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT;
};

class ScreenCaptureArgs final
    : public CancellableArgs<StubICoreWebView2ScreenCaptureStartingEventArgs> {
 public:
  explicit ScreenCaptureArgs(const std::wstring& source)
      : CancellableArgs({&IID_ICoreWebView2ScreenCaptureStartingEventArgs}),
        frame_(frame_info(source)) {}
  // Handled is stored only for get_Handled; screen_capture decides on Cancel alone.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(ICoreWebView2FrameInfo** frame) override {
    *frame = ComPtr<ICoreWebView2FrameInfo>(frame_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** taken) override {
    // The completion reads Cancel as it stands when the deferral completes.
    return deferrable.defer(taken,
                            [self = ComPtr<ScreenCaptureArgs>(this)] { return self->cancelled(); });
  }
  Deferrable<bool> deferrable;

 private:
  ComPtr<ICoreWebView2FrameInfo> frame_;
  BOOL handled_ = FALSE;
};

// Events that came with later interface versions are raised only when the view answers
// QueryInterface for that version; otherwise no handler can have been registered for them.
bool has_view_interface(REFIID iid) {
  ComPtr<IUnknown> found;
  return SUCCEEDED(view()->QueryInterface(iid, &found));
}

}  // namespace

std::wstring origin_of(const std::wstring& uri) {
  const auto scheme_end = uri.find(L"://");
  if (scheme_end == std::wstring::npos) return {};
  const auto host_end = uri.find_first_of(L"/?#", scheme_end + 3);
  return uri.substr(0, host_end);
}

void source_changed(bool new_document) {
  auto args = make<SourceChangedArgs>(new_document);
  record().events.source_changed.raise("SourceChanged", view(), args.Get());
}

void history_changed() {
  record().events.history_changed.raise("HistoryChanged", view(), static_cast<IUnknown*>(nullptr));
}

// SourceChanged, with IsNewDocument false, is raised only when the address changes. HistoryChanged
// is raised every time, and the document counter does not move.
void same_document_navigation(const std::wstring& uri) {
  if (record().source != uri) {
    record().source = uri;
    source_changed(false);
  }
  history_changed();
}

// Unhandled, the request does nothing: the view and its window stay.
void window_close_requested() {
  record().events.window_close.raise("WindowCloseRequested", view(),
                                     static_cast<IUnknown*>(nullptr));
}

// The runtime itself sizes the element to the view's bounds; the window is the host's to change.
void full_screen_element_changed(bool entered) {
  // The flag is updated before the handlers run, so it already holds the new state while they run.
  record().full_screen_element = entered;
  record().events.full_screen.raise("ContainsFullScreenElementChanged", view(),
                                    static_cast<IUnknown*>(nullptr));
}

void accelerator_key(UINT key, bool control, bool shift) {
  // Keys reach the runtime only through its focused window.
  if (GetFocus() != record().view_window) return;
  // The event goes to the controller's handlers, not the view's.
  auto args = make<KeyArgs>(key);
  record().events.accelerator_key.raise("AcceleratorKeyPressed", controller(), args.Get());
  // If a handler marked the key handled, or the browser keys setting is off, nothing further
  // happens.
  if (args->handled() || setting("AreBrowserAcceleratorKeysEnabled") == FALSE) return;
  if (key == VK_F5 || (control && key == 'R')) {
    navigate(record().source, true);
  } else if (key == VK_F12 || (control && shift && key == 'I')) {
    ++record().devtools_opened;
  } else if (control && key == 'P') {
    ++record().printed;
  }
}

std::shared_ptr<const Decision<COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION>>
server_certificate_error(const std::wstring& uri) {
  auto args = make<CertificateErrorArgs>(uri);
  // Without the version-14 view interface the event is not raised, and the action stays DEFAULT.
  if (has_view_interface(IID_ICoreWebView2_14)) {
    record().events.certificate_error.raise("ServerCertificateErrorDetected", view(), args.Get());
  }
  // Settles the decision now, unless a handler took a deferral, in which case completing the
  // deferral settles it.
  args->deferrable.handled(args->action());
  return args->deferrable.decision();
}

// Not cancelled, the runtime shows its own picker of screens and windows over the app.
std::shared_ptr<const Decision<bool>> screen_capture(const std::wstring& source) {
  auto args = make<ScreenCaptureArgs>(source);
  // Without the version-27 view interface the event is not raised, and the capture is not
  // cancelled.
  if (has_view_interface(IID_ICoreWebView2_27)) {
    record().events.screen_capture.raise("ScreenCaptureStarting", view(), args.Get());
  }
  // Settles on Cancel now unless a handler deferred; a deferred decision stays incomplete until
  // the deferral completes.
  args->deferrable.handled(args->cancelled());
  return args->deferrable.decision();
}

}  // namespace stand_in
