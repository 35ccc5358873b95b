#include "shell/builder.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

// No backend gives these: a window that asks for one is refused before anything opens, so the
// refusal, not a display error, is what comes back.
TEST(Builder, RefusesAWindowSettingTheBackendCannotGive) {
  struct Case {
    const char* name;
    bool WindowConfig::* setting;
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

// The bounds go to the C library's allocator as they are: one it would refuse or read as no bound
// at all stops the start before anything opens.
TEST(Builder, RefusesAKeptHeapBeyondTheAllocatorsBounds) {
  struct Case {
    KeptHeap kept;
    std::string error;
  };
  const std::string largest = "the kept heap's largest allocation must be 0 to 32 MiB, not ";
  const std::string freed = "the kept heap's freed memory must be 0 to 1024 MiB, not ";
  for (const Case& c : {
           Case{.kept = {.largest_allocation_mib = 33, .freed_mib = 64}, .error = largest + "33"},
           Case{.kept = {.largest_allocation_mib = -1, .freed_mib = 64}, .error = largest + "-1"},
           Case{.kept = {.largest_allocation_mib = 32, .freed_mib = 1025}, .error = freed + "1025"},
           Case{.kept = {.largest_allocation_mib = 32, .freed_mib = -64}, .error = freed + "-64"},
       }) {
    AppConfig config{.page_global = "page",
                     .page_source = DevServer{.url = "http://localhost:1420"},
                     .windows = {WindowConfig{.label = "main"}},
                     .kept_heap = c.kept};
    const auto ran = Builder().run(config);
    ASSERT_FALSE(ran) << c.error;
    EXPECT_EQ(ran.error(), c.error);
  }
}

}  // namespace
}  // namespace shell
