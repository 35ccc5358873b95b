#pragma once

#include "webview2.hpp"

namespace shell::win32 {

// The runtime's context menu in a release build, reduced to editing: on an editable element or a
// selection it keeps undo, redo, cut, copy, paste and select all, and elsewhere there is no menu.
// Nothing else of the runtime's (back, reload, print, save, inspect) reaches the app's window.
class EditMenu {
 public:
  explicit EditMenu(ICoreWebView2_11* view);
  EditMenu(const EditMenu&) = delete;
  EditMenu& operator=(const EditMenu&) = delete;
  ~EditMenu();

 private:
  ComPtr<ICoreWebView2_11> view_;
  EventRegistrationToken requested_{};
};

}  // namespace shell::win32
