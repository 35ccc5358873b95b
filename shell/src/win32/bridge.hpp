#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dialog_marks.hpp"
#include "gesture_channel.hpp"
#include "loop_tasks.hpp"
#include "shell/config.hpp"
#include "shell/router.hpp"
#include "webview2.hpp"
#include "window.hpp"

namespace shell::win32 {

// Carries calls between the app's page and the router, events to the page, and a person's window
// gestures from the host's gesture script to the window. Only messages whose sending document is
// of the app's own origin are read; answers and events go only to a top document of that origin.
// Calls are routed from the message loop through `tasks`, never inside the runtime's event: a
// facility may run a loop of its own (the shell opening an address).
class Bridge {
 public:
  Bridge(Router& router, AppWindow& window, ICoreWebView2* view, std::string app_origin,
         GestureChannel gestures, const LoopTasks& tasks);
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
    // Counts the documents the view has shown: an answer belongs to the document that asked, and
    // one that reached the page after the next document began would be taken as its own.
    std::uint64_t document = 0;
    // Posts `text` to the top document if it is the app's and still `document`; false when `text`
    // is not UTF-8.
    bool post(std::string_view text, std::uint64_t to_document) const;
    bool post(std::string_view text) const { return post(text, document); }
  };

  HRESULT receive(ICoreWebView2WebMessageReceivedEventArgs* args);
  // Routes the calls of message `number` that the page at `page_url` sent while the view showed
  // `document`; their answers go to that document only.
  static void route_calls(Router& router, AppWindow& window, const std::weak_ptr<Poster>& poster,
                          std::uint64_t document, const std::string& number,
                          std::string_view message, const std::string& page_url);
  void drop_files(std::string_view position, ICoreWebView2WebMessageReceivedEventArgs* args);

  Router& router_;
  AppWindow& window_;
  std::shared_ptr<Poster> poster_;
  GestureChannel gestures_;
  const LoopTasks& tasks_;
  EventRegistrationToken received_{};
  EventRegistrationToken content_loading_{};
};

}  // namespace shell::win32
