#pragma once

#include "webview2.hpp"
#include "window.hpp"

namespace shell::win32 {

// Shows the window once the view's first document has its content (its DOM is loaded), or after a
// short bound when that is slow to come, whichever is first: before, the window would show only
// its background, or the runtime's blank frames.
class FirstContent {
 public:
  // The window timer of the bound; the host hands it to `timer_fired`.
  static constexpr UINT_PTR kBoundTimer = 3;

  FirstContent(AppWindow& window, ICoreWebView2_2* view);
  FirstContent(const FirstContent&) = delete;
  FirstContent& operator=(const FirstContent&) = delete;
  ~FirstContent();

  void timer_fired(UINT_PTR timer);

 private:
  void show();

  AppWindow& window_;
  ComPtr<ICoreWebView2_2> view_;
  EventRegistrationToken loaded_{};
  bool shown_ = false;
};

}  // namespace shell::win32
