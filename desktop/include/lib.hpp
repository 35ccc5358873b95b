#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/config.hpp"

namespace orvane {

// Assembles the application and runs it until its window is closed. A failure to start ends the
// process with exit status 101, its reason on the standard error stream.
void run();

// The configuration is built on a thread of its own with this stack.
inline constexpr std::size_t kConfigStackBytes = std::size_t{8} * 1024 * 1024;

// What start-up is built from, so that each failure can be brought about.
struct Startup {
  // Builds the configuration; throwing means the configuration failed.
  std::function<shell::AppConfig()> build_config;
  // Runs the work on a thread with the given stack, as run_on_thread does.
  std::function<std::expected<void, std::string>(std::size_t, std::move_only_function<void()>)>
      run_on_thread;
};

// The production start-up.
Startup default_startup();

// run() without ending the process: the message of the failure that stopped start-up.
std::expected<void, std::string> start(const Startup& startup);

// Ends the process with exit status 101, `message` on the standard error stream.
[[noreturn]] void fail_startup(std::string_view message);

}  // namespace orvane
