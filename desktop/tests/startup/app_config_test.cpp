#include "app_config.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/builder.hpp"
#include "shell/testing.hpp"

namespace orvane {
namespace {

// How the shell answers `command` from the app's own page under `config`: the answer's JSON.
std::string answer_for(const shell::AppConfig& config, const std::string& command) {
  shell::TestShell shell(config, {shell::opener()});
  const std::string answer = shell.call(command);
  return answer.substr(answer.find(':') + 1);
}

TEST(AppConfig, IdentityWindowSecurityAndKeptHeap) {
  const auto config = build_app_config();
  EXPECT_EQ(config.identity.product_name, "Orvane VPN");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.identifier, "dar.udarurizi.vorerer");
  EXPECT_FALSE(config.security.content_security_policy);
  EXPECT_EQ(config.page_global, "orvane");

  ASSERT_EQ(config.windows.size(), 1U);
  const auto& window = config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Orvane VPN");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.size, (shell::Size{940, 680}));
  EXPECT_EQ(window.min_size, (shell::Size{800, 600}));
  EXPECT_FALSE(window.max_size);
  EXPECT_TRUE(window.centered);
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.shadow && window.resizable && window.maximizable && window.minimizable &&
              window.closable && window.visible && window.focus && window.focusable &&
              window.drag_drop);
  EXPECT_FALSE(window.fullscreen || window.maximized || window.transparent ||
               window.always_on_top || window.always_on_bottom ||
               window.visible_on_all_workspaces || window.skip_taskbar ||
               window.content_protected || window.incognito || window.browser_extensions ||
               window.zoom_hotkeys || window.javascript_disabled);

  // What the handling suite's large answers rely on: 32 MiB is also the most the shell accepts.
  ASSERT_TRUE(config.kept_heap);
  EXPECT_EQ(config.kept_heap->largest_allocation_mib, 32);
  EXPECT_EQ(config.kept_heap->freed_mib, 64);
}

TEST(AppConfig, ThePermissionTableGrantsExactly93KnownOperationsToTheMainWindow) {
  const auto config = build_app_config();
  ASSERT_EQ(config.capabilities.size(), 1U);
  const auto& capability = config.capabilities.front();
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  const std::set<std::string> granted(capability.permissions.begin(), capability.permissions.end());
  EXPECT_EQ(granted.size(), 93U);
  EXPECT_EQ(capability.permissions.size(), 93U) << "a name is listed twice";

  const std::map<std::string, std::size_t> per_group{
      {"app", 8},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28}, {"opener", 1}};
  std::map<std::string, std::size_t> counted;
  for (const auto& name : granted) ++counted[name.substr(0, name.find('.'))];
  EXPECT_EQ(counted, per_group);

  // Without the table, each granted name is refused, not unknown: every one is a shell operation.
  auto ungranted = config;
  ungranted.capabilities.clear();
  for (const auto& name : granted) {
    EXPECT_EQ(answer_for(ungranted, name), "\"Command " + name + " not allowed by ACL\"");
  }
}

// Called with no arguments, every permitted operation runs: it answers its result or an error of
// its own (an argument it needs, a resource it has not got), never "not found" or "not allowed".
TEST(AppConfig, EveryPermittedOperationAnswersForItself) {
  const auto config = build_app_config();
  for (const auto& name : config.capabilities.front().permissions) {
    const std::string answer = answer_for(config, name);
    EXPECT_FALSE(answer.empty()) << name << " was not answered";
    EXPECT_FALSE(answer.starts_with("\"Command ")) << name << ": " << answer;
    if (answer.starts_with("\"invalid args")) {
      EXPECT_NE(answer.find("for command `" + name + "`"), std::string::npos) << answer;
    }
  }
}

TEST(AppConfig, NoWindowChangeButToggleMaximizeAndNoOtherOpenerOperation) {
  const auto config = build_app_config();
  for (const char* refused :
       {"window.minimize", "window.maximize", "window.close", "window.destroy", "window.hide",
        "window.set_title", "window.set_size", "window.set_position", "window.start_dragging",
        "window.set_decorations", "window.set_min_size", "opener.open_path",
        "opener.reveal_item_in_dir", "process.spawn", "process.execute", "process.write",
        "process.kill", "webview.create_webview", "app.hide"}) {
    EXPECT_EQ(answer_for(config, refused),
              "\"Command " + std::string(refused) + " not allowed by ACL\"");
  }
  EXPECT_EQ(answer_for(config, "app.version"), "\"0.1.0\"");
}

}  // namespace
}  // namespace orvane
