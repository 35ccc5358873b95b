#pragma once

// For tests only: the shell's call path without a native window.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.hpp"
#include "shell/facility.hpp"
#include "shell/invoke.hpp"
#include "shell/state_registry.hpp"
#include "shell/window.hpp"

namespace shell {

class Router;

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

// Answers calls as the running shell does under `config`: the shell's own facilities, then the
// application's, then its command handler, on this build's desktop. Calls come from the page at
// `page_url` in `window` unless a test says otherwise.
class TestShell {
 public:
  explicit TestShell(const AppConfig& config, std::vector<Facility> app_facilities = {},
                     CommandHandler handler = {});
  ~TestShell();

  // How the call was answered: "ok:<json>" or "error:<json>", or "unanswered".
  std::string call(std::string command, Payload payload = Json::object());
  std::string call_from(Window& from, std::string_view url, std::string command,
                        Payload payload = Json::object());

  Router& router() { return *router_; }

  StateRegistry states;
  TestWindow window{"main"};
  std::string page_url;  // the application's index page

 private:
  std::unique_ptr<Router> router_;
};

}  // namespace shell
