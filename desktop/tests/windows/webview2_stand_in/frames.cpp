// The frames of the page and the runtime's own prompts, raised as the SDK documents them: a frame
// is reported by FrameCreated (of the view for the main frame's children, of the parent frame
// for deeper ones); its navigation raises the view's FrameNavigationStarting handlers, then the
// frame's own NavigationStarting handlers, with one set of arguments whose Cancel the last to set
// it decides; Destroyed goes to the frame's handlers when it is removed.
#include <map>

#include "runtime.hpp"

namespace stand_in {

namespace {

// Handlers of one event, by the token the runtime gave; removing a token removes its handler.
template <class Handler>
class Handlers {
 public:
  // Tokens come from a counter that only grows, so a removed token is never handed out again.
  // Because the map is ordered by token, handlers run in the order they were added. With a null
  // token pointer the handler is still registered, but the caller has no token to remove it with.
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    const std::int64_t next = ++last_;
    handlers_[next] = handler;
    if (token != nullptr) token->value = next;
    return S_OK;
  }
  // Removing an unknown or already removed token changes nothing and still reports S_OK.
  HRESULT remove(EventRegistrationToken token) {
    handlers_.erase(token.value);
    return S_OK;
  }
  template <class... Arguments>
  void raise(Arguments... arguments) {
    // The copy also holds its own reference to each handler until the loop ends. A handler added
    // during a raise is not called until the next raise.
    const auto current = handlers_;  // a handler may remove itself
    for (const auto& [token, handler] : current) handler->Invoke(arguments...);
  }
  // The number of handlers still registered; frame_destroyed adds these up to show what the host
  // left in place.
  int size() const { return static_cast<int>(handlers_.size()); }

 private:
  std::map<std::int64_t, ComPtr<Handler>> handlers_;
  std::int64_t last_ = 0;
};

// The frame objects handed to the host. The three handler lists are public so the free functions
// below can raise them directly. gone_ is set only by frame_destroyed.
class Frame final : public Object<StubICoreWebView2Frame7> {
 public:
  Frame()
      : Object({&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2, &IID_ICoreWebView2Frame3,
                &IID_ICoreWebView2Frame4, &IID_ICoreWebView2Frame5, &IID_ICoreWebView2Frame6,
                &IID_ICoreWebView2Frame7}) {}
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return navigation.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return navigation.remove(token);
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* handler,
                   EventRegistrationToken* token) override {
    return children.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) override {
    return children.remove(token);
  }
  HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler,
                                          EventRegistrationToken* token) override {
    return destroyed.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) override {
    return destroyed.remove(token);
  }
  // Reads true only after frame_destroyed has marked the frame; its handlers stay registered until
  // the host removes them.
  HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* gone) override {
    *gone = gone_ ? TRUE : FALSE;
    return S_OK;
  }

  Handlers<ICoreWebView2FrameNavigationStartingEventHandler> navigation;
  Handlers<ICoreWebView2FrameChildFrameCreatedEventHandler> children;
  Handlers<ICoreWebView2FrameDestroyedEventHandler> destroyed;
  bool gone_ = false;
};

class CreatedArgs final : public Object<StubICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit CreatedArgs(ComPtr<ICoreWebView2Frame> frame)
      : Object({&IID_ICoreWebView2FrameCreatedEventArgs}), frame_(std::move(frame)) {}
  // The caller receives its own reference, as a COM out parameter requires.
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override {
    *frame = frame_.Get();
    frame_->AddRef();
    return S_OK;
  }

 private:
  ComPtr<ICoreWebView2Frame> frame_;
};

class AuthenticationArgs final
    : public CancellableArgs<StubICoreWebView2BasicAuthenticationRequestedEventArgs> {
 public:
  explicit AuthenticationArgs(std::wstring uri)
      : CancellableArgs({&IID_ICoreWebView2BasicAuthenticationRequestedEventArgs}),
        uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* challenge) override {
    *challenge = co_text(L"Basic realm=\"stand-in\"");
    return S_OK;
  }

 private:
  std::wstring uri_;
};

class ExternalSchemeArgs final
    : public CancellableArgs<StubICoreWebView2LaunchingExternalUriSchemeEventArgs> {
 public:
  explicit ExternalSchemeArgs(std::wstring uri)
      : CancellableArgs({&IID_ICoreWebView2LaunchingExternalUriSchemeEventArgs}),
        uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* origin) override {
    *origin = co_text(record().source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = TRUE;
    return S_OK;
  }

 private:
  std::wstring uri_;
};

// Valid only for frames that frame_created made, because the cast does not check the type.
Frame* frame_of(ICoreWebView2Frame* frame) {
  return static_cast<Frame*>(frame);
}

}  // namespace

// With a parent, the new frame is announced only to that frame's FrameCreated handlers. With a
// null parent it goes to the view's FrameCreated handlers, as a child of the main frame. The
// returned pointer keeps the frame alive for the test that drives it.
ComPtr<ICoreWebView2Frame> frame_created(ICoreWebView2Frame* parent) {
  auto frame = make<Frame>();
  auto args = make<CreatedArgs>(frame);
  if (parent != nullptr) {
    frame_of(parent)->children.raise(parent, args.Get());
  } else {
    record().events.frame_created.raise("FrameCreated", view(), args.Get());
  }
  return frame;
}

FrameNavigation frame_navigation(ICoreWebView2Frame* frame, const std::wstring& uri) {
  // Frame navigations take their id from the same counter as top-level navigations.
  auto args = make<NavigationArgs>(uri, true, ++record().navigation_id);
  record().events.frame_navigation_starting.raise("FrameNavigationStarting", view(), args.Get());
  // Cancel as it stands after the view's handlers and before the frame's own handlers run.
  FrameNavigation outcome{.cancelled_by_view = args->cancelled()};
  // cancelled_by_frame is true only when the refusals grew while the frame's handlers ran, so it
  // is reported even if the view had already cancelled. cancelled keeps the final value.
  const int before = args->refusals();
  frame_of(frame)->navigation.raise(frame, args.Get());
  outcome.cancelled_by_frame = args->refusals() > before;
  outcome.cancelled = args->cancelled();
  return outcome;
}

int frame_destroyed(ICoreWebView2Frame* frame) {
  Frame* gone = frame_of(frame);
  gone->gone_ = true;
  // Destroyed carries no arguments object, so a null IUnknown is passed in its place.
  gone->destroyed.raise(frame, static_cast<IUnknown*>(nullptr));
  // Counts the handlers, across all three lists, that the host did not remove; zero means it
  // unregistered everything.
  return gone->navigation.size() + gone->children.size() + gone->destroyed.size();
}

// True when a BasicAuthenticationRequested handler set Cancel; the challenge the handler reads
// always names the same fixed realm.
bool authentication_cancelled(const std::wstring& uri) {
  auto args = make<AuthenticationArgs>(uri);
  record().events.basic_authentication.raise("BasicAuthenticationRequested", view(), args.Get());
  return args->cancelled();
}

// True when a LaunchingExternalUriScheme handler set Cancel; the initiating origin reported is
// whatever the page source is when the handler reads it.
bool external_launch_cancelled(const std::wstring& uri) {
  auto args = make<ExternalSchemeArgs>(uri);
  record().events.external_scheme.raise("LaunchingExternalUriScheme", view(), args.Get());
  return args->cancelled();
}

}  // namespace stand_in
