#include "first_content.hpp"

namespace shell::win32 {

namespace {

// Long enough for the app's page to load from its folder or server, short enough that a slow
// runtime is not taken for a start that failed.
constexpr UINT kBoundMs = 500;

}  // namespace

FirstContent::FirstContent(AppWindow& window, ICoreWebView2_2* view)
    : window_(window), view_(view) {
  view_->add_DOMContentLoaded(callback<ICoreWebView2DOMContentLoadedEventHandler>(
                                  [this](ICoreWebView2*, ICoreWebView2DOMContentLoadedEventArgs*) {
                                    show();
                                    return S_OK;
                                  })
                                  .Get(),
                              &loaded_);
  SetTimer(window_.native(), kBoundTimer, kBoundMs, nullptr);
}

FirstContent::~FirstContent() {
  if (!shown_) KillTimer(window_.native(), kBoundTimer);
  view_->remove_DOMContentLoaded(loaded_);
}

void FirstContent::timer_fired(UINT_PTR timer) {
  if (timer == kBoundTimer) show();
}

void FirstContent::show() {
  if (shown_) return;
  shown_ = true;
  KillTimer(window_.native(), kBoundTimer);
  window_.show();
}

}  // namespace shell::win32
