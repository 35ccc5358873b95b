#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dialog_marks.hpp"
#include "gesture_channel.hpp"
#include "shell/config.hpp"
#include "shell/router.hpp"
#include "webview2.hpp"
#include "win32/window.hpp"

namespace shell::win32 {

// Carries calls between the app's page and the router, events to the page, and a person's window
// gestures from the host's gesture script to the window. Only messages whose sending document is
// of the app's own origin are read; answers and events go only to a top document of that origin.
class Bridge {
 public:
  Bridge(Router& router, AppWindow& window, ICoreWebView2* view, std::string app_origin,
         GestureChannel gestures);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

  // The scripts every document starts with, in one text: in the app's top document the bridge,
  // its transport, the gesture script, the dialog marks and the facilities' page scripts; in
  // every document the refusal to print.
  static std::string page_script(const Router& router, const AppConfig& config,
                                 const GestureChannel& gestures, const DialogMarks& dialogs);

 private:
  // What answers need after the message that asked is gone; replies hold it weakly, so that an
  // answer arriving after the bridge is gone is dropped.
  struct Poster {
    ComPtr<ICoreWebView2> view;
    std::string app_origin;
    // Posts `text` to the top document if it is the app's; false when `text` is not UTF-8.
    bool post(std::string_view text) const;
  };

  HRESULT receive(ICoreWebView2WebMessageReceivedEventArgs* args);
  void route_calls(std::string_view number, std::string_view message, std::string_view page_url);
  void drop_files(std::string_view position, ICoreWebView2WebMessageReceivedEventArgs* args);

  Router& router_;
  AppWindow& window_;
  std::shared_ptr<Poster> poster_;
  GestureChannel gestures_;
  EventRegistrationToken received_{};
  EventRegistrationToken content_loading_{};
};

}  // namespace shell::win32
