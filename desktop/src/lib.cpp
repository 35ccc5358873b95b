#include "lib.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app_config.hpp"
#include "commands/dispatcher.hpp"
#include "initial_state.hpp"
#include "shell/builder.hpp"
#include "shell/startup_marks.hpp"
#include "startup_notice.hpp"
#include "startup_thread.hpp"

namespace orvane {

namespace {

constexpr int kStartupFailure = 101;

// The configuration, or why building it failed.
struct BuiltConfig {
  std::optional<shell::AppConfig> config;
  std::string failure;
};

void build_into(const Startup& startup, BuiltConfig& built) {
  try {
    built.config = startup.build_config();
  } catch (const std::exception& error) {
    built.failure = error.what();
  } catch (...) {
    built.failure = "unknown error";
  }
}

}  // namespace

Startup default_startup() {
  return {.build_config = &build_app_config, .run_on_thread = &orvane::run_on_thread};
}

std::expected<void, std::string> start(const Startup& startup) {
  shell::Builder builder;
  builder.add_facility(shell::opener());
  builder.manage(initial_app_state());
  builder.set_handler(&commands::dispatch);

  BuiltConfig built;
  if (auto started = startup.run_on_thread(kConfigStackBytes, [&] { build_into(startup, built); });
      !started) {
    return std::unexpected("unable to create thread with 8MiB stack: " + started.error());
  }
  if (!built.config) {
    return std::unexpected("the generated configuration failed during its creation: " +
                           built.failure);
  }
  shell::mark_startup("configured");
  if (auto ran = std::move(builder).run(std::move(*built.config)); !ran) {
    return std::unexpected("error while running Orvane VPN desktop application: " + ran.error());
  }
  return {};
}

void fail_startup(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  show_startup_failure(message);
  std::exit(kStartupFailure);
}

void run() {
  if (auto started = start(default_startup()); !started) fail_startup(started.error());
}

}  // namespace orvane
