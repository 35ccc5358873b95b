#pragma once

// What the tests of the shell's objects share: calls through the router as the page makes them,
// with every operation the shell knows granted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/facilities.hpp"
#include "shell/router.hpp"
#include "shell/testing.hpp"

namespace shell {

inline AppConfig all_granted() {
  AppConfig config;
  config.identity = {.product_name = "Orvane VPN", .version = "0.1.0", .identifier = "dar.x"};
  config.page_source = DevServer{.url = "http://localhost:1420"};
  config.windows = {WindowConfig{.label = "main"}};
  Capability everything{.windows = {"main"}};
  for (const auto& facility : facilities::builtin()) {
    for (const auto& operation : facility.operations) {
      everything.permissions.push_back(operation.name);
    }
  }
  config.capabilities = {everything};
  return config;
}

class PageCallsTest : public ::testing::Test {
 protected:
  // The call's outcome: {"ok": bool, "value": reply}.
  Json call(std::string command, Json args = Json::object()) {
    const std::string answer = shell.call(std::move(command), std::move(args));
    const bool ok = answer.starts_with("ok:");
    const auto json = answer.substr(answer.find(':') + 1);
    return {{"ok", ok}, {"value", Json::parse(json, nullptr, false)}};
  }
  Json ok(std::string command, Json args = Json::object()) {
    auto outcome = call(command, std::move(args));
    EXPECT_TRUE(outcome["ok"]) << command << ": " << outcome["value"];
    return outcome["value"];
  }
  std::string error(std::string command, Json args = Json::object()) {
    auto outcome = call(command, std::move(args));
    EXPECT_FALSE(outcome["ok"]) << command << " succeeded: " << outcome["value"];
    return outcome["value"].is_string() ? outcome["value"].get<std::string>() : "";
  }

  // A new menu item made from `args`; answers its resource id.
  std::uint64_t item(Json args) { return ok("menu.new", std::move(args))[0].get<std::uint64_t>(); }

  AppConfig config = all_granted();
  TestShell shell{config};
};

}  // namespace shell
