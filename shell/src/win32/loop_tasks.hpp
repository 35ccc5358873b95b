#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <string>

#include "shell/owned.hpp"

namespace shell::win32 {

// Work that a runtime callback must not do itself: the runtime does not support a message loop
// run inside its callbacks (a message box, the shell opening an address, anything that waits on
// the thread's messages). Posted tasks run from the thread's message loop once the callback has
// returned, in the order posted; those not yet run when the value goes are dropped.
class LoopTasks {
 public:
  static std::expected<LoopTasks, std::string> create();

  void post(std::function<void()> task) const;

 private:
  // Drops the tasks still queued, then the window.
  static void destroy(HWND window);
  explicit LoopTasks(HWND window) : window_(window) {}

  Owned<HWND, destroy> window_;
};

}  // namespace shell::win32
