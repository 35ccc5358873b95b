#pragma once

#include <optional>
#include <string>

#include "dialog_marks.hpp"
#include "loop_tasks.hpp"
#include "shell/router.hpp"
#include "webview2.hpp"
#include "window.hpp"

namespace shell::win32 {

// Keeps the window on the app's page: the main frame never navigates to another origin, no new
// window opens (requests of the app's own top document go to the opener, under its checks),
// downloads are cancelled, and script dialogs the app's top document did not mark are refused. A
// page element that asks for the whole screen gets the window filling the monitor. What may run a
// message loop (a dialog's box, opening an address) runs from the window's loop through `tasks`.
class PagePolicy {
 public:
  PagePolicy(Router& router, AppWindow& window, ICoreWebView2* view, std::string app_origin,
             DialogMarks dialogs, const LoopTasks& tasks);
  PagePolicy(const PagePolicy&) = delete;
  PagePolicy& operator=(const PagePolicy&) = delete;
  ~PagePolicy();

  // The next main-frame navigation to a document given as text is the shell's own (a notice page
  // that has no address).
  void allow_next_navigation() { allow_next_ = true; }

 private:
  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT on_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) const;
  std::optional<std::wstring> dialog_text(ICoreWebView2ScriptDialogOpeningEventArgs* args) const;
  std::string current_page() const;

  Router& router_;
  AppWindow& window_;
  ComPtr<ICoreWebView2> view_;
  ComPtr<ICoreWebView2_4> downloads_view_;
  std::string app_origin_;
  DialogMarks dialogs_;
  const LoopTasks& tasks_;
  bool allow_next_ = false;
  EventRegistrationToken navigation_{};
  EventRegistrationToken new_window_{};
  EventRegistrationToken download_{};
  EventRegistrationToken dialog_{};
  EventRegistrationToken permission_{};
};

}  // namespace shell::win32
