#pragma once

// For the Win32 tests: this thread's messages run as the event loop would run them.
#include <windows.h>

#include <chrono>

namespace shell {

struct Pumped {
  bool quit = false;
  WPARAM status = 0;
};

// Runs what waits in this thread's queue for `settle`, including any modal loop a message starts.
// Answers whether a quit came, and with which status.
inline Pumped pump(std::chrono::milliseconds settle = std::chrono::milliseconds(200)) {
  Pumped pumped;
  const auto until = std::chrono::steady_clock::now() + settle;
  while (std::chrono::steady_clock::now() < until) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        pumped = {.quit = true, .status = message.wParam};
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
  return pumped;
}

}  // namespace shell
