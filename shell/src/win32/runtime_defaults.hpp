#pragma once

#include <memory>
#include <vector>

#include "webview2.hpp"

namespace shell::win32 {

// What the runtime would otherwise do for any page in the view, beyond the page policy: a
// server's request for credentials or for a client certificate, and a page's for screen capture,
// are cancelled (no sign-in box, certificate or screen picker of the runtime's over the app),
// no program is started for a link of another scheme, and frames navigate only to the web or to
// the app's own page scheme, whichever frame of the tree they are. Newer runtimes report frames
// one by one as well; where they do, each frame's own navigations are held to the same rule.
class RuntimeDefaults {
 public:
  // `view` must answer ICoreWebView2_10 (the runtime check at start-up asks for it); the
  // interfaces of later runtimes are used where the runtime has them.
  explicit RuntimeDefaults(ICoreWebView2_10* view);
  RuntimeDefaults(const RuntimeDefaults&) = delete;
  RuntimeDefaults& operator=(const RuntimeDefaults&) = delete;
  ~RuntimeDefaults();

 private:
  struct WatchedFrame;

  void watch(ICoreWebView2Frame* frame);
  void forget(ICoreWebView2Frame* frame);

  ComPtr<ICoreWebView2_10> view_;
  ComPtr<ICoreWebView2_18> schemes_view_;
  ComPtr<ICoreWebView2_27> capture_view_;
  std::vector<std::unique_ptr<WatchedFrame>> frames_;
  EventRegistrationToken authentication_{};
  EventRegistrationToken client_certificate_{};
  EventRegistrationToken external_scheme_{};
  EventRegistrationToken screen_capture_{};
  EventRegistrationToken frame_navigation_{};
  EventRegistrationToken frame_created_{};
};

}  // namespace shell::win32
