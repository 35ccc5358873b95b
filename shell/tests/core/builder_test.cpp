#include "shell/builder.hpp"

#include <gtest/gtest.h>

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

// The page global is put into the shell's scripts as it is: only a plain identifier may be given.
TEST(Builder, RefusesAPageGlobalThatIsNotAPlainIdentifier) {
  for (const char* global : {"", "1st", "my-app", "my app", "x\");alert(1);//", "caf\xc3\xa9"}) {
    AppConfig config;
    config.page_global = global;
    config.page_source = DevServer{.url = "http://localhost:1420"};
    config.windows = {WindowConfig{.label = "main"}};
    const auto ran = Builder().run(config);
    ASSERT_FALSE(ran) << global;
    EXPECT_EQ(ran.error(),
              "the configuration's page global must be a JavaScript identifier of ASCII letters, "
              "digits, \"_\" and \"$\", not starting with a digit")
        << global;
  }
}

}  // namespace
}  // namespace shell
