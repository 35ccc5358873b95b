#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "owned_handle.hpp"

namespace shell::win32 {

// One instance of the application per user session: a named mutex from the identifier marks the
// running instance, and its window carries a property of the same name for later starts to find.
// A later start asks that window to come to the front and ends; a window that does not answer
// within the bound is passed over, and the new start runs on its own.
class SingleInstance {
 public:
  static constexpr std::chrono::milliseconds kAnswerBound{2000};

  explicit SingleInstance(const std::string& identifier);

  // True when the running instance took this start over: the caller ends at once.
  bool handed_over() const { return handed_over_; }

  // Marks `window` as the one later starts bring to the front.
  void adopt(HWND window) const;

  // What a later start sends the running window; the window restores itself, comes to the front
  // and answers kActivated.
  static UINT activation_message();
  static constexpr LRESULT kActivated = 0x4f56;

 private:
  bool hand_over() const;

  std::wstring name_;
  Handle mutex_;
  bool handed_over_ = false;
};

}  // namespace shell::win32
