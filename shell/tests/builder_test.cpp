#include <gtest/gtest.h>

#include "shell/app.hpp"

namespace shell {
namespace {

// No backend gives these: a window that asks for one is refused before anything opens, so the
// refusal, not a display error, is what comes back.
TEST(Builder, RefusesAWindowSettingTheBackendCannotGive) {
  struct Case {
    const char* name;
    bool WindowConfig::*setting;
  };
  for (const Case& c : {Case{"transparent", &WindowConfig::transparent},
                        Case{"content_protected", &WindowConfig::content_protected},
                        Case{"browser_extensions", &WindowConfig::browser_extensions},
                        Case{"zoom_hotkeys", &WindowConfig::zoom_hotkeys}}) {
    WindowConfig window{
        .label = "main", .page = "index.html", .size = {.width = 400, .height = 300}};
    window.*c.setting = true;
    AppConfig config{.page_global = "page",
                     .page_source = DevServer{.url = "http://localhost:1420"},
                     .windows = {window}};
    const auto ran = Builder().run(config);
    ASSERT_FALSE(ran) << c.name;
    EXPECT_EQ(ran.error(), "the window \"main\" turns on " + std::string(c.name) +
                               ", which this platform does not offer");
  }
}

}  // namespace
}  // namespace shell
