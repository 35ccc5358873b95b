#include "runtime_defaults.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "shell/origin.hpp"

SHELL_WEBVIEW2_INTERFACE(ICoreWebView2BasicAuthenticationRequestedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ClientCertificateRequestedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2LaunchingExternalUriSchemeEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ScreenCaptureStartingEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2FrameCreatedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2FrameChildFrameCreatedEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2FrameNavigationStartingEventHandler);
SHELL_WEBVIEW2_INTERFACE(ICoreWebView2FrameDestroyedEventHandler);

namespace shell::win32 {

namespace {

// A frame may show the web and the app's own pages; every other scheme (files, data, script,
// about:, the system's registered programs) stays out of the app's window.
bool frame_may_show(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return false;
  const std::string origin = origin_of(take_text(uri));
  const std::string_view scheme = std::string_view(origin).substr(0, origin.find(':'));
  static constexpr std::array<std::string_view, 3> kSchemes = {"http", "https", kPageScheme};
  return !origin.empty() && std::ranges::find(kSchemes, scheme) != kSchemes.end();
}

// Sets Cancel only to refuse: handlers of one navigation share its arguments, and the last to set
// Cancel decides.
void refuse_unless_allowed(ICoreWebView2NavigationStartingEventArgs* args) {
  if (!frame_may_show(args)) args->put_Cancel(TRUE);
}

}  // namespace

// A frame the runtime reported, with what was registered on it.
struct RuntimeDefaults::WatchedFrame {
  ComPtr<ICoreWebView2Frame> frame;
  ComPtr<ICoreWebView2Frame2> navigating;
  ComPtr<ICoreWebView2Frame7> parent;
  EventRegistrationToken navigation{};
  EventRegistrationToken child_created{};
  EventRegistrationToken destroyed{};

  WatchedFrame() = default;
  WatchedFrame(const WatchedFrame&) = delete;
  WatchedFrame& operator=(const WatchedFrame&) = delete;
  ~WatchedFrame() {
    if (navigating) navigating->remove_NavigationStarting(navigation);
    if (parent) parent->remove_FrameCreated(child_created);
    frame->remove_Destroyed(destroyed);
  }
};

RuntimeDefaults::RuntimeDefaults(ICoreWebView2_10* view) : view_(view) {
  view_->add_BasicAuthenticationRequested(
      callback<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
            args->put_Cancel(TRUE);
            return S_OK;
          })
          .Get(),
      &authentication_);
  // Unhandled, the runtime would show its own certificate picker over the app.
  view_->add_ClientCertificateRequested(
      callback<ICoreWebView2ClientCertificateRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2ClientCertificateRequestedEventArgs* args) {
            args->put_Cancel(TRUE);
            return S_OK;
          })
          .Get(),
      &client_certificate_);
  view_->add_FrameNavigationStarting(
      callback<ICoreWebView2NavigationStartingEventHandler>(
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            refuse_unless_allowed(args);
            return S_OK;
          })
          .Get(),
      &frame_navigation_);
  view_->add_FrameCreated(callback<ICoreWebView2FrameCreatedEventHandler>(
                              [this](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                                ComPtr<ICoreWebView2Frame> frame;
                                if (SUCCEEDED(args->get_Frame(&frame)) && frame) watch(frame.Get());
                                return S_OK;
                              })
                              .Get(),
                          &frame_created_);
  // Older runtimes ask the person before they start a program for a scheme; the navigation
  // policies have already cancelled every navigation that could lead there.
  if (SUCCEEDED(view_->QueryInterface(IID_ICoreWebView2_18, &schemes_view_))) {
    schemes_view_->add_LaunchingExternalUriScheme(
        callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
              args->put_Cancel(TRUE);
              return S_OK;
            })
            .Get(),
        &external_scheme_);
  }
  // Uncancelled, the runtime shows its own picker of screens and windows over the app; the frames'
  // requests come to the view's event as well.
  if (SUCCEEDED(view_->QueryInterface(IID_ICoreWebView2_27, &capture_view_))) {
    capture_view_->add_ScreenCaptureStarting(
        callback<ICoreWebView2ScreenCaptureStartingEventHandler>(
            [](ICoreWebView2*, ICoreWebView2ScreenCaptureStartingEventArgs* args) {
              args->put_Cancel(TRUE);
              return S_OK;
            })
            .Get(),
        &screen_capture_);
  }
}

RuntimeDefaults::~RuntimeDefaults() {
  frames_.clear();
  view_->remove_BasicAuthenticationRequested(authentication_);
  view_->remove_ClientCertificateRequested(client_certificate_);
  view_->remove_FrameNavigationStarting(frame_navigation_);
  view_->remove_FrameCreated(frame_created_);
  if (schemes_view_) schemes_view_->remove_LaunchingExternalUriScheme(external_scheme_);
  if (capture_view_) capture_view_->remove_ScreenCaptureStarting(screen_capture_);
}

void RuntimeDefaults::watch(ICoreWebView2Frame* frame) {
  auto watched = std::make_unique<WatchedFrame>();
  watched->frame = frame;
  if (SUCCEEDED(frame->QueryInterface(IID_ICoreWebView2Frame2, &watched->navigating))) {
    watched->navigating->add_NavigationStarting(
        callback<ICoreWebView2FrameNavigationStartingEventHandler>(
            [](ICoreWebView2Frame*, ICoreWebView2NavigationStartingEventArgs* args) {
              refuse_unless_allowed(args);
              return S_OK;
            })
            .Get(),
        &watched->navigation);
  }
  // Frames inside frames are reported by their parent.
  if (SUCCEEDED(frame->QueryInterface(IID_ICoreWebView2Frame7, &watched->parent))) {
    watched->parent->add_FrameCreated(
        callback<ICoreWebView2FrameChildFrameCreatedEventHandler>(
            [this](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* args) {
              ComPtr<ICoreWebView2Frame> child;
              if (SUCCEEDED(args->get_Frame(&child)) && child) watch(child.Get());
              return S_OK;
            })
            .Get(),
        &watched->child_created);
  }
  frame->add_Destroyed(
      callback<ICoreWebView2FrameDestroyedEventHandler>([this](ICoreWebView2Frame* gone,
                                                               IUnknown*) {
        forget(gone);
        return S_OK;
      }).Get(),
      &watched->destroyed);
  frames_.push_back(std::move(watched));
}

void RuntimeDefaults::forget(ICoreWebView2Frame* frame) {
  std::erase_if(frames_, [frame](const auto& watched) { return watched->frame.Get() == frame; });
}

}  // namespace shell::win32
