#include "shell/router.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/builder.hpp"
#include "shell/testing.hpp"

namespace shell {
namespace {

// A router over the shell's facilities plus a counting one, and a handler that takes "take_me".
class RouterTest : public ::testing::Test {
 protected:
  static AppConfig table() {
    AppConfig config;
    config.identity.version = "0.1.0";
    config.page_source = DevServer{.url = "http://localhost:1420"};
    config.capabilities = {{.windows = {"main"},
                            .permissions = {"app.version", "test.unoffered",
                                            "window.toggle_maximize", "test.allowed"}}};
    return config;
  }

  Facility counting() {
    Facility facility;
    for (const char* name : {"test.allowed", "test.refused"}) {
      facility.operations.push_back({.name = name, .body = [this](Invoke& call, FacilityContext&) {
                                       ++facility_runs;
                                       call.reply.resolve(Json("ran"));
                                     }});
    }
    facility.operations.push_back({.name = "test.unoffered", .body = {}});
    return facility;
  }

  bool take_me(Invoke& call) {
    if (call.command != "take_me") return false;
    ++handler_runs;
    last_permission = call.permission;
    call.reply.resolve(Json("taken"));
    return true;
  }

  // How the call was answered: "ok:<json>" or "error:<json>".
  std::string call(std::string command, std::string_view url = "http://localhost:1420/index.html",
                   TestWindow* from = nullptr) {
    return shell.call_from(from == nullptr ? window : *from, url, std::move(command));
  }

  AppConfig config = table();
  TestShell shell{config, {opener(), counting()}, [this](Invoke& call) {
                    return take_me(call);
                  }};
  TestWindow& window = shell.window;
  int handler_runs = 0;
  int facility_runs = 0;
  PermissionEntry last_permission;
};

TEST_F(RouterTest, PlacesCallsFromTheAppsOwnPage) {
  struct Case {
    std::string command;
    std::string answer;
  };
  const Case cases[] = {
      {"take_me", R"(ok:"taken")"},
      {"app.version", R"(ok:"0.1.0")"},
      {"test.allowed", R"(ok:"ran")"},
      {"window.toggle_maximize", "ok:null"},
      // allowed, but known without a body
      {"test.unoffered", R"(error:"Command test.unoffered not found")"},
      // known, not in the table
      {"test.refused", R"(error:"Command test.refused not allowed by ACL")"},
      {"window.minimize", R"(error:"Command window.minimize not allowed by ACL")"},
      {"opener.open_path", R"(error:"Command opener.open_path not allowed by ACL")"},
      {"process.spawn", R"(error:"Command process.spawn not allowed by ACL")"},
      // unknown to everyone: the name comes back as sent
      {"Take_me", R"(error:"Command Take_me not found")"},
      {"window.fly", R"(error:"Command window.fly not found")"},
      {"say \"hi\"\n", R"(error:"Command say \"hi\"\n not found")"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command), c.answer) << c.command;
  EXPECT_EQ(handler_runs, 1);
  EXPECT_EQ(facility_runs, 1);
  EXPECT_EQ(window.toggles, 1);
  EXPECT_EQ(last_permission.window_label, "main");
  EXPECT_EQ(last_permission.origin, "http://localhost:1420");
}

TEST_F(RouterTest, RefusesEverythingFromAnyOtherPage) {
  for (const char* url : {"http://localhost:1421/index.html", "http://127.0.0.1:1420/index.html",
                          "https://localhost:1420/", "about:blank", "", "app://localhost/"}) {
    for (const char* command : {"take_me", "app.version", "test.allowed", "nothing"}) {
      EXPECT_EQ(call(command, url),
                "error:\"Command " + std::string(command) + " not allowed by ACL\"")
          << url << " " << command;
    }
  }
  EXPECT_EQ(handler_runs, 0);
  EXPECT_EQ(facility_runs, 0);
}

TEST_F(RouterTest, TheTableGovernsShellOperationsPerWindowButNotTheAppsCommands) {
  TestWindow other("other");
  EXPECT_EQ(call("app.version", "http://localhost:1420/", &other),
            R"(error:"Command app.version not allowed by ACL")");
  EXPECT_EQ(call("take_me", "http://localhost:1420/", &other), R"(ok:"taken")");
}

}  // namespace
}  // namespace shell
