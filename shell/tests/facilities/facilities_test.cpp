// The shell's facilities through the router, as the page reaches them, with a test window.
#include "shell/facilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/builder.hpp"
#include "shell/router.hpp"
#include "shell/testing.hpp"

namespace shell {
namespace {

class FacilitiesTest : public ::testing::Test {
 protected:
  static AppConfig everything_allowed() {
    AppConfig config;
    config.identity = {.product_name = "Orvane VPN", .version = "0.1.0", .identifier = "dar.x"};
    config.page_source = DevServer{.url = "http://localhost:1420"};
    config.windows = {WindowConfig{.label = "main"}};
    auto facilities = facilities::builtin();
    facilities.push_back(opener());
    Capability everything{.windows = {"main"}};
    for (const auto& facility : facilities) {
      for (const auto& operation : facility.operations) {
        everything.permissions.push_back(operation.name);
      }
    }
    config.capabilities = {everything};
    return config;
  }

  FacilitiesTest() {
    shell.router().events().attach(
        "main", [this](std::string message) { delivered.push_back(Json::parse(message)); });
  }

  // How the call was answered: "ok:<json>" or "error:<json>".
  std::string call(std::string command, Payload payload = Json::object()) {
    return shell.call(std::move(command), std::move(payload));
  }

  std::string ok(const Json& value) { return "ok:" + value.dump(); }
  std::string error(const std::string& text) { return "error:" + Json(text).dump(); }

  AppConfig config = everything_allowed();
  TestShell shell{config, {opener()}};
  TestWindow& window = shell.window;
  std::vector<Json> delivered;
};

TEST_F(FacilitiesTest,
       OpenerAdmitsTheFourSchemesFollowedByAWordCharacterAndOneMoreInExpectedForms) {
  struct Case {
    std::string url;
    std::string problem;  // empty: admitted
  };
  const Case cases[] = {
      {"mailto:ab", ""},
      {"tel:12", ""},
      {"http://a.b", ""},
      {"https://x/", ""},
      {"https://_-", ""},
      {"https://a.example/p?q=1&r=%22x%22#f", ""},
      {"mailto:team@orvane.example", ""},
      {"https://a.example/@user", ""},  // an @ past the host names no user
      {"http://ab\n", "it contains a control character"},
      {"https://ab\x7f", "it contains a control character"},
      {"https://ab\u0085", "it contains a control character"},
      {"https://ab cd", "it contains a space"},
      {"https://ab\u00a0cd", "it contains a space"},
      {"https://ab\u3000", "it contains a space"},
      {"https://ab/\"x", "it contains a quotation mark"},
      {"https://ab/'x", "it contains a quotation mark"},
      {"https://ab/`x", "it contains a quotation mark"},
      {"https://ab/\u202egpj.exe", "it contains a bidirectional formatting character"},
      {"https://ab\u2066", "it contains a bidirectional formatting character"},
      {"https://ab\u200f", "it contains a bidirectional formatting character"},
      {"https://bank.example@evil.example/",
       "it names a user before the host, which hides the host it opens"},
      {"http://user:pw@evil.example",
       "it names a user before the host, which hides the host it opens"},
      {"ftp://files", "only mailto:, tel:, http:// and https:// addresses are opened"},
      {"javascript:alert(1)", "only mailto:, tel:, http:// and https:// addresses are opened"},
      {"file:///etc/passwd", "only mailto:, tel:, http:// and https:// addresses are opened"},
      {"http:/ab", "only mailto:, tel:, http:// and https:// addresses are opened"},
      {"", "only mailto:, tel:, http:// and https:// addresses are opened"},
      {"HTTPS://ab", "its scheme must be written in lower case"},
      {"Mailto:ab", "its scheme must be written in lower case"},
      {"https://-ab", "the first character after \"https://\" must be a letter, a digit or \"_\""},
      {"mailto:.ab", "the first character after \"mailto:\" must be a letter, a digit or \"_\""},
      {"https://é.fr", "the first character after \"https://\" must be a letter, a digit or \"_\""},
      {"tel:", "there is nothing after \"tel:\""},
      {"mailto:a", "it needs at least two characters after \"mailto:\""},
      {"http://a\nb", "it needs at least two characters after \"http://\""},
      {std::string("https://ab\0c", 12), "it contains a NUL character"},
  };
  for (const auto& c : cases) {
    const auto checked = facilities::check_address(c.url);
    if (c.problem.empty()) {
      EXPECT_TRUE(checked) << c.url << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.url;
      EXPECT_EQ(checked.error(),
                "the address " + facilities::json_quoted(c.url) + " is not opened: " + c.problem);
    }
  }
}

// An operation offered under a name the shell does not know would be a new one that no permission
// table names: it is refused, and every facility of the shell is built without one.
TEST(FacilityTable, OffersOnlyOperationsTheShellKnows) {
  Facility facility = facilities::known("test", {"known"});
  const OperationBody body = [](Invoke& call, FacilityContext&) {
    call.reply.resolve(Json(1));
  };
  EXPECT_THROW(facilities::offer(facility, "test.knwon", body), std::logic_error);
  facilities::offer(facility, "test.known", body);
  ASSERT_EQ(facility.operations.size(), 1U);
  EXPECT_TRUE(facility.operations.front().body);

  EXPECT_NO_THROW(facilities::builtin());
  EXPECT_NO_THROW(opener());
}

TEST_F(FacilitiesTest, ArgumentsAreCheckedAndNamed) {
  struct Case {
    std::string command;
    Payload payload;
    std::string error;
  };
  const auto invalid = [](std::string key, std::string command, std::string reason) {
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
  };
  const Case cases[] = {
      {"opener.open_url", Json::object(),
       invalid("url", "opener.open_url", "command opener.open_url missing required key url")},
      {"opener.open_url", Json{{"url", nullptr}},
       invalid("url", "opener.open_url", "command opener.open_url missing required key url")},
      {"opener.open_url", Json{{"url", 7}},
       invalid("url", "opener.open_url", "invalid type: integer `7`, expected a string")},
      {"opener.open_url", Bytes{1, 2},
       invalid("url", "opener.open_url",
               "command opener.open_url expected a value for key url but the IPC call used a "
               "bytes payload")},
      {"path.join", Json{{"paths", "a"}},
       invalid("paths", "path.join", "invalid type: string \"a\", expected a sequence of strings")},
      {"path.join", Json{{"paths", {"a", true}}},
       invalid("paths", "path.join", "invalid type: boolean `true`, expected a string")},
      {"event.listen", Json{{"event", "x"}, {"handler", -1}},
       invalid("handler", "event.listen",
               "invalid type: integer `-1`, expected a non-negative integer")},
      {"event.emit", Json{{"event", "no spaces"}},
       invalid("event", "event.emit",
               "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")},
      {"event.emit_to", Json{{"event", "x"}},
       invalid("target", "event.emit_to", "command event.emit_to missing required key target")},
      {"window.monitor_from_point", Json{{"x", 1}, {"y", "2"}},
       invalid("y", "window.monitor_from_point", "invalid type: string \"2\", expected a number")},
      {"window.title", Json{{"label", 3.5}},
       invalid("label", "window.title", "invalid type: floating point `3.5`, expected a string")},
      {"resources.close", Json{{"rid", {{"id", 1}}}},
       invalid("rid", "resources.close", "invalid type: map, expected a non-negative integer")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.payload), error(c.error)) << c.command;
}

TEST_F(FacilitiesTest, ApplicationInformation) {
  EXPECT_EQ(call("app.name"), ok("Orvane VPN"));
  EXPECT_EQ(call("app.shell_version"), ok("0.1.0"));
  EXPECT_EQ(call("app.identifier"), ok("dar.x"));
  EXPECT_EQ(call("app.supports_multiple_windows"), ok(false));
}

TEST_F(FacilitiesTest, BundleTypeIsWhatTheApplicationSetsAndNullWithout) {
  for (const std::optional<std::string>& bundle :
       {std::optional<std::string>(), std::optional<std::string>("deb")}) {
    AppConfig bundled_config;
    bundled_config.page_source = DevServer{.url = "http://localhost:1420"};
    bundled_config.bundle_type = bundle;
    bundled_config.capabilities = {{.windows = {"main"}, .permissions = {"app.bundle_type"}}};
    TestShell bundled(bundled_config);
    EXPECT_EQ(bundled.call("app.bundle_type"), "ok:" + (bundle ? Json(*bundle) : Json()).dump());
  }
}

// Written with "/" and a root of the platform's, the cases hold for either platform's rules.
TEST_F(FacilitiesTest, PathsFollowThePlatformsRules) {
  namespace fs = std::filesystem;
  const auto native = [](std::string text) {
    std::ranges::replace(text, '/', static_cast<char>(fs::path::preferred_separator));
    return text;
  };
  const std::string root = fs::current_path().root_path().string();
  const auto no = [&](const std::string& path, const std::string& what) {
    return error("the path " + facilities::json_quoted(path) + " has no " + what);
  };
  struct Case {
    std::string command;
    Json args;
    std::string answer;
  };
  const Case cases[] = {
      {"path.normalize", {{"path", "a/./b/../c//d"}}, ok(native("a/c/d"))},
      {"path.normalize", {{"path", ""}}, ok(".")},
      {"path.normalize", {{"path", root + "../x"}}, ok(root + "x")},
      {"path.join", {{"paths", {"a", "b/", "../c"}}}, ok(native("a/c"))},
      {"path.join", {{"paths", {"a", root + "abs", "b"}}}, ok(root + native("abs/b"))},
      {"path.join", {{"paths", Json::array()}}, ok(".")},
      {"path.dirname", {{"path", root + "a/b/c.txt"}}, ok(root + native("a/b"))},
      {"path.dirname", {{"path", root + "a/b/"}}, ok(root + "a")},
      {"path.dirname", {{"path", root}}, no(root, "parent folder")},
      {"path.dirname", {{"path", "file"}}, no("file", "parent folder")},
      {"path.basename", {{"path", root + "a/b.tar.gz"}}, ok("b.tar.gz")},
      {"path.basename", {{"path", root + "a/b.tar.gz"}, {"ext", ".gz"}}, ok("b.tar")},
      {"path.basename", {{"path", ".gz"}, {"ext", ".gz"}}, ok(".gz")},
      {"path.basename", {{"path", root + "a/dir/"}}, ok("dir")},
      {"path.basename", {{"path", root}}, no(root, "name")},
      {"path.extname", {{"path", root + "a/b.tar.gz"}}, ok("gz")},
      {"path.extname", {{"path", "a/.profile"}}, no("a/.profile", "extension")},
      {"path.extname", {{"path", "a."}}, no("a.", "extension")},
      {"path.is_absolute", {{"path", root + "a"}}, ok(true)},
      {"path.is_absolute", {{"path", "a/b"}}, ok(false)},
      {"path.resolve", {{"paths", {root + "x", "y/../z/"}}}, ok(root + native("x/z"))},
      {"path.resolve", {{"paths", {"q"}}}, ok((fs::current_path() / "q").string())},
      {"path.resolve_directory",
       {{"directory", "appdata"}},
       error("invalid args `directory` for command `path.resolve_directory`: unknown directory "
             "\"appdata\"; known directories: home, cache, config, data, localData, document, "
             "download, picture, public, video, audio, desktop, template, runtime, temp, "
             "resource, appConfig, appData, appLocalData, appCache, appLog")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.args.dump();

  // App-specific folders are the desktop's ones with the identifier below.
  const auto folder = [&](const char* directory) {
    return Json::parse(call("path.resolve_directory", Json{{"directory", directory}}).substr(3))
        .get<std::string>();
  };
  EXPECT_EQ(call("path.resolve_directory", Json{{"directory", "appData"}}),
            ok(folder("data") + native("/dar.x")));
  EXPECT_EQ(call("path.resolve_directory", Json{{"directory", "appLog"}, {"path", "x/../a.log"}}),
            ok(folder("localData") + native("/dar.x/logs/a.log")));
  EXPECT_TRUE(fs::path(folder("resource")).is_absolute());
}

TEST_F(FacilitiesTest, EventsReachTheListenersOfTheTargetedWindowUntilTheyStop) {
  EXPECT_EQ(call("event.listen", Json{{"event", "ping"}, {"handler", 7}}), ok(1));
  EXPECT_EQ(call("event.listen", Json{{"event", "ping"}, {"handler", 8}}), ok(2));
  EXPECT_EQ(call("event.listen", Json{{"event", "other"}, {"handler", 9}}), ok(3));
  // An application listener of the same name is not an event listener.
  EXPECT_EQ(call("app.register_listener", Json{{"event", "ping"}, {"handler", 10}}), ok(4));

  EXPECT_EQ(call("event.emit", Json{{"event", "ping"}, {"payload", {{"n", 1}}}}), ok(nullptr));
  EXPECT_EQ(call("event.emit_to", Json{{"target", "main"}, {"event", "ping"}}), ok(nullptr));
  EXPECT_EQ(call("event.emit_to", Json{{"target", "elsewhere"}, {"event", "ping"}}), ok(nullptr));
  EXPECT_EQ(call("event.emit", Json{{"event", "nobody"}}), ok(nullptr));
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0],
            Json::parse(R"({"event":"ping","payload":{"n":1},"listeners":[[1,7],[2,8]]})"));
  EXPECT_EQ(delivered[1],
            Json::parse(R"({"event":"ping","payload":null,"listeners":[[1,7],[2,8]]})"));

  EXPECT_EQ(call("event.unlisten", Json{{"event", "ping"}, {"eventId", 1}}), ok(nullptr));
  EXPECT_EQ(call("event.unlisten", Json{{"event", "ping"}, {"eventId", 1}}), ok(nullptr));
  EXPECT_EQ(call("app.remove_listener", Json{{"event", "ping"}, {"id", 2}}),
            error("there is no application listener 2 for \"ping\""));
  EXPECT_EQ(call("app.remove_listener", Json{{"event", "ping"}, {"id", 4}}), ok(nullptr));
  call("event.emit", Json{{"event", "ping"}});
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[2]["listeners"], Json::parse("[[2,8]]"));

  // A new page in the window starts without listeners.
  shell.router().events().forget("main");
  call("event.emit", Json{{"event", "ping"}});
  call("event.emit", Json{{"event", "other"}});
  EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(FacilitiesTest, WindowReadsReportTheWindowAndItsScreen) {
  window.window_state.title = "Orvane VPN";
  window.window_state.inner = {.position = {.x = 10, .y = 20},
                               .size = {.width = 940, .height = 680}};
  window.window_state.web_view = {.position = {}, .size = {.width = 940, .height = 680}};
  window.window_state.theme = Theme::dark;
  window.window_state.maximized = true;
  const Monitor left{
      .name = "left",
      .bounds = {.position = {}, .size = {.width = 100, .height = 50}},
      .work_area = {.position = {.x = 0, .y = 5}, .size = {.width = 100, .height = 45}},
      .scale_factor = 2};
  Monitor right = left;
  right.name = std::nullopt;
  right.bounds.position.x = 100;
  window.screen_state = {
      .monitors = {left, right}, .primary = 1, .current = std::nullopt, .cursor = {.x = 3, .y = 4}};
  const Json left_json = Json::parse(
      R"({"name":"left","position":{"x":0,"y":0},"size":{"width":100,"height":50},
          "workArea":{"position":{"x":0,"y":5},"size":{"width":100,"height":45}},"scaleFactor":2.0})");

  EXPECT_EQ(call("window.get_all_windows"), ok(Json::array({"main"})));
  EXPECT_EQ(call("window.title"), ok("Orvane VPN"));
  EXPECT_EQ(call("window.title", Json{{"label", "main"}}), ok("Orvane VPN"));
  EXPECT_EQ(call("window.title", Json{{"label", "other"}}),
            error("there is no window labelled \"other\""));
  EXPECT_EQ(call("window.theme"), ok("dark"));
  EXPECT_EQ(call("window.inner_position"), ok(Json{{"x", 10}, {"y", 20}}));
  EXPECT_EQ(call("window.inner_size"), ok(Json{{"width", 940}, {"height", 680}}));
  EXPECT_EQ(call("window.is_maximized"), ok(true));
  EXPECT_EQ(call("window.is_minimized"), ok(false));
  EXPECT_EQ(call("window.cursor_position"), ok(Json{{"x", 3}, {"y", 4}}));
  EXPECT_EQ(call("window.current_monitor"), ok(nullptr));
  EXPECT_EQ(Json::parse(call("window.available_monitors").substr(3))[0], left_json);
  EXPECT_EQ(Json::parse(call("window.primary_monitor").substr(3))["name"], nullptr);
  EXPECT_EQ(Json::parse(call("window.monitor_from_point", Json{{"x", 99.5}, {"y", 0}}).substr(3)),
            left_json);
  EXPECT_EQ(Json::parse(call("window.monitor_from_point", Json{{"x", 100}, {"y", 49}})
                            .substr(3))["position"]["x"],
            100);
  EXPECT_EQ(call("window.monitor_from_point", Json{{"x", 50}, {"y", 50}}), ok(nullptr));
  EXPECT_EQ(call("window.activity_name"),
            error("window.activity_name is not supported on this platform"));
  EXPECT_EQ(call("window.scene_identifier"),
            error("window.scene_identifier is not supported on this platform"));

  // Where the window system keeps a value from the window, the read says why instead.
  window.window_state.position_unknown = "no position here";
  window.window_state.minimized_unknown = "no minimised here";
  window.screen_state.cursor_unknown = "no pointer here";
  window.screen_state.primary_unknown = "no primary here";
  EXPECT_EQ(call("window.inner_position"), error("no position here"));
  EXPECT_EQ(call("window.outer_position"), error("no position here"));
  EXPECT_EQ(call("window.is_minimized"), error("no minimised here"));
  EXPECT_EQ(call("window.cursor_position"), error("no pointer here"));
  EXPECT_EQ(call("window.primary_monitor"), error("no primary here"));
  EXPECT_EQ(Json::parse(call("window.available_monitors").substr(3)).size(), 2U);
  EXPECT_EQ(call("window.inner_size"), ok(Json{{"width", 940}, {"height", 680}}));

  EXPECT_EQ(call("webview.get_all_webviews"),
            ok(Json::parse(R"([{"label":"main","windowLabel":"main"}])")));
  EXPECT_EQ(call("webview.size"), ok(Json{{"width", 940}, {"height", 680}}));
  EXPECT_EQ(call("webview.toggle_devtools"), ok(nullptr));
  window.devtools = std::unexpected("no tools here");
  EXPECT_EQ(call("webview.toggle_devtools"), error("no tools here"));
  EXPECT_EQ(call("resources.close", Json{{"rid", 5}}),
            error("there is no resource with id 5 (never handed out, or closed)"));
}

}  // namespace
}  // namespace shell
