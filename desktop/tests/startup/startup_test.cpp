#include <gtest/gtest.h>

#include <stdexcept>

#include "lib.hpp"
#include "startup_thread.hpp"

namespace orvane {
namespace {

TEST(Startup, FailuresStopBeforeAnyWindowWithTheirMessages) {
  bool config_built = false;
  struct Case {
    Startup startup;
    std::string message;
  };
  const Case cases[] = {
      {{.build_config = [&]() -> shell::AppConfig { throw std::runtime_error("no identity"); },
        .run_on_thread = &run_on_thread},
       "the generated configuration failed during its creation: no identity"},
      {{.build_config = [&]() -> shell::AppConfig {
          config_built = true;
          return {};
        },
        .run_on_thread = [](std::size_t,
                            std::move_only_function<void()>) -> std::expected<void, std::string> {
          return std::unexpected("Resource temporarily unavailable (os error 11)");
        }},
       "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)"},
  };
  for (const auto& c : cases) {
    auto started = start(c.startup);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.message);
  }
  EXPECT_FALSE(config_built);
}

TEST(Startup, TheShellsOwnFailureIsReportedAsSuch) {
  // A configuration without a window is refused by the shell before it opens a display.
  auto started =
      start({.build_config = [] { return shell::AppConfig{}; }, .run_on_thread = &run_on_thread});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(),
            "error while running Orvane VPN desktop application: the configuration must describe "
            "exactly one window");
}

TEST(Startup, ExitsWithStatus101AndTheMessageOnStandardError) {
  EXPECT_EXIT(
      {
        if (auto started = start(
                {.build_config = []() -> shell::AppConfig { throw std::runtime_error("boom"); },
                 .run_on_thread = &run_on_thread});
            !started) {
          fail_startup(started.error());
        }
      },
      ::testing::ExitedWithCode(101),
      "^the generated configuration failed during its creation: boom\n$");
}

}  // namespace
}  // namespace orvane
