// The token commands as the app runs them: through the dispatcher, the store's calls on the
// platform's thread for them, and the answers handed back to this thread's main loop, which
// stands in for the window's: the test runs it while it waits, as GTK does.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "shell/state_registry.hpp"
#include "token_store/platform.hpp"
#include "vpn/windows/tunnel_controller.hpp"

namespace commands::token_store {

// One call's answer as the page would get it, and whether it came on the window's thread.
struct Asked {
  std::optional<shell::Answer> answer;
  bool on_window_thread = false;
  std::chrono::steady_clock::time_point answered_at;
};

class WindowCommands {
 public:
  WindowCommands() {
    states_.manage(std::make_shared<AppState>(std::make_unique<vpn::TunnelController>(),
                                              platform_store(), platform_token_calls()));
  }

  // The call's answer lands in the returned value, which lives until this object goes.
  std::shared_ptr<Asked> ask(std::string command, shell::Json args = shell::Json::object()) {
    auto asked = std::make_shared<Asked>();
    shell::Invoke call{
        .command = std::move(command),
        .payload = std::move(args),
        .reply = shell::Reply([asked, window = std::this_thread::get_id()](shell::Answer answer) {
          asked->answer = std::move(answer);
          asked->on_window_thread = std::this_thread::get_id() == window;
          asked->answered_at = std::chrono::steady_clock::now();
        }),
        .permission = {},
        .states = states_,
    };
    EXPECT_TRUE(dispatch(call));
    return asked;
  }

  // Runs the window's loop until `asked` is answered or `bound` has passed; the answer, if any.
  static std::optional<shell::Answer> answer_within(const std::shared_ptr<Asked>& asked,
                                                    std::chrono::milliseconds bound) {
    bool passed = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(bound.count()),
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &passed);
    while (!asked->answer && !passed) g_main_context_iteration(nullptr, TRUE);
    if (!passed) g_source_remove(timer);
    return asked->answer;
  }

 private:
  shell::StateRegistry states_;
};

}  // namespace commands::token_store
