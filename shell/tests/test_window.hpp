#pragma once

#include <string>

#include "shell/window.hpp"

namespace shell {

// A window whose reports are whatever the test sets, and that counts what is done to it.
class TestWindow final : public Window {
 public:
  explicit TestWindow(std::string label) : label_(std::move(label)) {}

  std::string_view label() const override { return label_; }
  void toggle_maximize() override { ++toggles; }
  WindowState state() const override { return window_state; }
  Screen screen() const override { return screen_state; }
  std::expected<void, std::string> toggle_devtools() override { return devtools; }

  int toggles = 0;
  WindowState window_state;
  Screen screen_state;
  std::expected<void, std::string> devtools;

 private:
  std::string label_;
};

}  // namespace shell
