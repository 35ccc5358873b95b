/*
 * Drives the command dispatcher end to end with shell::Invoke calls, against a registry holding
 * one AppState built from a TunnelController, an in-memory token store and token calls run on a
 * thread of their own. The tests pin which names are recognised, the exact argument-error texts,
 * which payloads are ignored, and the JSON each command answers. They also check how store
 * refusals, store errors, throws and a missing or broken state reach the page. The fixture keeps a
 * raw pointer to the memory store so a test can set its refuses, failure and throws switches and
 * read what it saved.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "commands/app_state.hpp"
#include "commands/wire_json.hpp"
#include "memory_token_store.hpp"
#include "shell/state_registry.hpp"
#include "throwing_backend.hpp"
#include "vpn/windows/tunnel_controller.hpp"

namespace commands {
namespace {

using shell::Json;

// Calls the store on a thread of its own, as the platform's token calls do, and finishes here: what
// the store's part lets escape ends the test.
class ThreadTokenCalls final : public TokenCalls {
 public:
  void run(Work work, Finish finish) override {
    TokenAnswer answer;
    // Joining before finish keeps the by-reference capture of answer valid, and finish then runs
    // on the test's thread only after work has set answer.
    std::thread([&] { answer = work(); }).join();
    finish(std::move(answer));
  }
};

// recognised is what dispatch returned; answer stays empty unless the reply was used.
struct Outcome {
  bool recognised = false;
  std::optional<shell::Answer> answer;
};

class DispatcherTest : public testing::Test {
 protected:
  // The pointer is taken before the unique_ptr moves into AppState; the registry's shared AppState
  // keeps the store alive for the fixture's whole life.
  DispatcherTest() {
    auto store = std::make_unique<MemoryTokenStore>();
    tokens_ = store.get();
    states_.manage(std::make_shared<AppState>(std::make_unique<vpn::TunnelController>(),
                                              std::move(store),
                                              std::make_unique<ThreadTokenCalls>()));
  }

  // Static and taking the registry as a parameter, so tests can also dispatch against an empty
  // registry or one with a throwing backend.
  static Outcome call_with(const shell::StateRegistry& states, std::string command,
                           shell::Payload payload) {
    Outcome outcome;
    // The reply writes into outcome by reference, and the callers read outcome.answer as soon as
    // dispatch returns, so every command here must answer before dispatch returns;
    // ThreadTokenCalls joins its thread for this reason.
    shell::Invoke call{
        .command = std::move(command),
        .payload = std::move(payload),
        .reply = shell::Reply([&](shell::Answer answer) { outcome.answer = std::move(answer); }),
        .permission = {},
        .states = states,
    };
    outcome.recognised = dispatch(call);
    if (!outcome.recognised) {
      EXPECT_FALSE(call.reply.used()) << "a declined call must leave its reply alone";
      call.reply = shell::Reply();  // drop it quietly: the shell answers declined calls
    }
    return outcome;
  }

  Outcome call(std::string command, shell::Payload payload = Json::object()) {
    return call_with(states_, std::move(command), std::move(payload));
  }

  // The error text of a rejected call.
  std::string error(std::string command, shell::Payload payload) {
    auto outcome = call(std::move(command), std::move(payload));
    EXPECT_TRUE(outcome.recognised && outcome.answer && !outcome.answer->ok);
    // When no answer came, the EXPECT above has already failed, and an empty text is returned so
    // the comparison fails as well.
    return outcome.answer ? Json::parse(outcome.answer->json).get<std::string>() : "";
  }

  Json value(std::string command, shell::Payload payload = Json::object()) {
    auto outcome = call(std::move(command), std::move(payload));
    EXPECT_TRUE(outcome.recognised && outcome.answer && outcome.answer->ok)
        << (outcome.answer ? outcome.answer->json : "no answer");
    return outcome.answer ? Json::parse(outcome.answer->json) : Json();
  }

  // A connect_tunnel payload carrying all four camelCase keys the command requires.
  static Json servers() {
    return {{"serverId", "f0000000-0000-0000-0000-000000000002"},
            {"serverName", "Germany"},
            {"serverCity", "Frankfurt"},
            {"countryCode", "DE"}};
  }

  shell::StateRegistry states_;
  MemoryTokenStore* tokens_;  // owned by the registered state
};

// Matching is on the exact whole name: a different case, a trailing space, one extra letter, the
// right name followed by a NUL (15 bytes), a near plural and a 10000-character name are all
// declined.
TEST_F(DispatcherTest, DeclinesEveryOtherName) {
  for (const std::string& name : std::vector<std::string>{
           "", "connect", "Connect_tunnel", "connect_tunnel ", "connect_tunnelx",
           "get_connection_statisticss", "GET_CONNECTION_STATUS", "disconnect_tunnex",
           std::string("connect_tunnel\0", 15), "get_system_diagnostic", "app.version",
           std::string(10000, 'a')}) {
    EXPECT_FALSE(call(name).recognised) << name;
  }
}

TEST_F(DispatcherTest, RecognisesTheCommands) {
  for (std::string name :
       {"connect_tunnel", "disconnect_tunnel", "get_available_servers", "get_connection_status",
        "get_connection_statistics", "get_system_diagnostics", "save_secure_token",
        "load_secure_token", "delete_secure_token"}) {
    // An empty object fails the arguments of some commands, yet each command is still recognised
    // and answered, even if only with an error.
    auto outcome = call(name, Json::object());
    EXPECT_TRUE(outcome.recognised && outcome.answer) << name;
  }
}

TEST_F(DispatcherTest, ArgumentErrorsNameTheFirstFailingKey) {
  struct Case {
    std::string command;
    shell::Payload payload;
    std::string error;
  };
  // Builds an object payload from its members, so a case can omit keys or give them wrong types.
  auto with = [](std::initializer_list<std::pair<const std::string, Json>> members) {
    return Json(std::map<std::string, Json>(members));
  };
  // Keys are checked in the order serverId, serverName, serverCity, countryCode, and only the
  // first failure is named. With serverId and countryCode given, for example, serverName is
  // reported, not serverCity. snake_case or wrongly cased keys count as missing, and so do array,
  // bytes and plain string payloads.
  const Case cases[] = {
      {"connect_tunnel", Json::object(),
       "invalid args `serverId` for command `connect_tunnel`: command connect_tunnel missing "
       "required key serverId"},
      {"connect_tunnel", with({{"serverId", "a"}, {"countryCode", "b"}}),
       "invalid args `serverName` for command `connect_tunnel`: command connect_tunnel missing "
       "required key serverName"},
      {"connect_tunnel",
       with(
           {{"server_id", "a"}, {"server_name", "b"}, {"server_city", "c"}, {"country_code", "d"}}),
       "invalid args `serverId` for command `connect_tunnel`: command connect_tunnel missing "
       "required key serverId"},
      {"connect_tunnel", with({{"ServerId", "a"}}),
       "invalid args `serverId` for command `connect_tunnel`: command connect_tunnel missing "
       "required key serverId"},
      {"connect_tunnel", Json::array({"a", "b", "c", "d"}),
       "invalid args `serverId` for command `connect_tunnel`: command connect_tunnel missing "
       "required key serverId"},
      {"connect_tunnel",
       with(
           {{"serverId", "a"}, {"serverName", "b"}, {"serverCity", "c"}, {"countryCode", nullptr}}),
       "invalid args `countryCode` for command `connect_tunnel`: invalid type: null, expected a "
       "string"},
      {"connect_tunnel", shell::Bytes{1, 2, 3},
       "invalid args `serverId` for command `connect_tunnel`: command connect_tunnel expected a "
       "value for key serverId but the IPC call used a bytes payload"},
      {"save_secure_token", with({{"token", 5}}),
       "invalid args `token` for command `save_secure_token`: invalid type: integer `5`, expected "
       "a string"},
      {"save_secure_token", with({{"token", -12}}),
       "invalid args `token` for command `save_secure_token`: invalid type: integer `-12`, "
       "expected a string"},
      {"save_secure_token", with({{"token", 1.5}}),
       "invalid args `token` for command `save_secure_token`: invalid type: floating point "
       "`1.5`, expected a string"},
      {"save_secure_token", with({{"token", true}}),
       "invalid args `token` for command `save_secure_token`: invalid type: boolean `true`, "
       "expected a string"},
      {"save_secure_token", with({{"token", Json::array()}}),
       "invalid args `token` for command `save_secure_token`: invalid type: sequence, expected a "
       "string"},
      {"save_secure_token", with({{"token", Json::object()}}),
       "invalid args `token` for command `save_secure_token`: invalid type: map, expected a "
       "string"},
      {"save_secure_token", Json("token"),
       "invalid args `token` for command `save_secure_token`: command save_secure_token missing "
       "required key token"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error(c.command, c.payload), c.error);
  }
  // A refused call reaches neither the tunnel nor the store.
  EXPECT_EQ(value("get_connection_status")["state"], "disconnected");
  // After every rejected call above, the status is still the default disconnected one and nothing
  // has been saved.
  EXPECT_EQ(tokens_->saved, std::nullopt);
}

TEST_F(DispatcherTest, CommandsWithoutArgumentsIgnoreTheirPayload) {
  // Null, a number, an array, an object with unrelated keys and a bytes payload must all give
  // exactly the answer an empty object gives.
  const shell::Payload payloads[] = {
      Json::object(),    Json(), Json(42), Json::array({1}), Json{{"serverId", 3}},
      shell::Bytes{0xff}};
  for (std::string name : {"get_available_servers", "get_system_diagnostics",
                           "get_connection_status", "get_connection_statistics",
                           "disconnect_tunnel", "load_secure_token", "delete_secure_token"}) {
    auto expected = call(name).answer;
    for (const auto& payload : payloads) {
      auto outcome = call(name, payload);
      ASSERT_TRUE(outcome.answer);
      EXPECT_EQ(outcome.answer->ok, expected->ok) << name;
      EXPECT_EQ(outcome.answer->json, expected->json) << name;
    }
  }
}

TEST_F(DispatcherTest, ConnectThenStatusThenDisconnect) {
  auto connected = value("connect_tunnel", servers());
  // connect_tunnel answers ok with state "unsupported" and the not-configured message, while the
  // stored status keeps state "error".
  EXPECT_EQ(connected,
            Json::parse(R"({"state":"unsupported","serverId":"f0000000-0000-0000-0000-000000000002",
              "serverName":"Germany","serverCity":"Frankfurt","countryCode":"DE","tunnelIp":null,
              "publicIp":null,"stats":null,"errorMessage":
              "VPN server not configured. Please deploy an Orvane VPN server first.",
              "isRealTunnelActive":false})"));
  auto stored = value("get_connection_status");
  EXPECT_EQ(stored["state"], "error");
  // With only the state swapped, every other member of the stored status must equal the connect
  // answer.
  stored["state"] = "unsupported";
  EXPECT_EQ(stored, connected);

  // Extra members are ignored; empty texts are kept as empty, not absent.
  auto empty = value("connect_tunnel", Json{{"serverId", ""},
                                            {"serverName", ""},
                                            {"serverCity", ""},
                                            {"countryCode", ""},
                                            {"extra", 1}});
  EXPECT_EQ(empty["serverId"], "");
  EXPECT_EQ(empty["countryCode"], "");

  // Disconnecting answers the default status, get_status then returns the same JSON, and the
  // statistics are all zero.
  auto disconnected = call("disconnect_tunnel").answer;
  ASSERT_TRUE(disconnected && disconnected->ok);
  auto after = call("get_connection_status").answer;
  EXPECT_EQ(disconnected->json, after->json);
  EXPECT_EQ(after->json, wire::to_json(ConnectionStatus{}));
  EXPECT_EQ(call("get_connection_statistics").answer->json,
            R"({"bytesReceived":0,"bytesSent":0,"durationSeconds":0,"currentUploadSpeedBps":0,)"
            R"("currentDownloadSpeedBps":0})");
}

TEST_F(DispatcherTest, CatalogueInItsFixedOrder) {
  auto list = value("get_available_servers");
  // Four servers in a fixed order, none verified or active, each with a placeholder latency of 999
  // and a note text; a connect leaves the list unchanged.
  ASSERT_EQ(list.size(), 4U);
  std::vector<std::string> codes;
  for (const auto& server : list) {
    codes.push_back(server["countryCode"]);
    EXPECT_EQ(server["isVerified"], false);
    EXPECT_EQ(server["isActive"], false);
    EXPECT_EQ(server["latencyMs"], 999);
    EXPECT_EQ(server["currentLoad"], 0);
    EXPECT_TRUE(server["note"].is_string());
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"SG", "DE", "US", "SO"}));
  EXPECT_EQ(list[0]["id"], "f0000000-0000-0000-0000-000000000003");
  EXPECT_EQ(list[3]["status"], "PLANNED");
  EXPECT_EQ(list[3]["note"],
            "Dedicated in-country infrastructure evaluation underway. Gateway not deployed.");
  value("connect_tunnel", servers());
  EXPECT_EQ(value("get_available_servers"), list);
}

TEST_F(DispatcherTest, DiagnosticsAreFixedTexts) {
  auto json = call("get_system_diagnostics").answer->json;
  EXPECT_NE(json.find("\"wireguard_driver\":\"WireGuard\xC2\xAE 0.0.20210914 "
                      "(ChaCha20-Poly1305 / Curve25519)\""),
            std::string::npos);
  auto diagnostics = Json::parse(json);
  EXPECT_EQ(diagnostics["arch"], "x86_64");
  EXPECT_EQ(diagnostics["app_version"], "0.1.0-beta.1");
  EXPECT_EQ(diagnostics["network_extension_status"], "WireGuard-NT / Wintun Driver Interface");
  EXPECT_EQ(diagnostics["os"], ORVANE_TARGET_OS);
  value("connect_tunnel", servers());
  // Connecting changes none of the diagnostics texts.
  EXPECT_EQ(call("get_system_diagnostics").answer->json, json);
}

// The answers the page gets are the store's, as JSON: true or false, the token or null.
TEST_F(DispatcherTest, TokenCommandsAnswerWhatTheStoreDid) {
  struct Step {
    std::string command;
    Json payload;
    std::string answer;
  };
  // 19 bytes holding non-ASCII UTF-8, quotes, a backslash, a tab and an embedded NUL followed by
  // more text; the explicit length keeps the bytes after the NUL.
  const std::string token("Z\xC3\xBCrich \"q\" \\ \t\0end", 19);
  const Step steps[] = {
      {"load_secure_token", Json::object(), "null"},
      {"delete_secure_token", Json::object(), "true"},
      {"save_secure_token", Json{{"token", "first"}}, "true"},
      {"save_secure_token", Json{{"token", token}}, "true"},
      {"load_secure_token", Json::object(),
       R"("Z)"
       "\xC3\xBC"
       R"(rich \"q\" \\ \t\u0000end")"},
      {"save_secure_token", Json{{"token", ""}}, "true"},
      {"load_secure_token", Json::object(), R"("")"},
      {"delete_secure_token", Json::object(), "true"},
      {"load_secure_token", Json::object(), "null"},
  };
  for (const auto& step : steps) {
    auto outcome = call(step.command, step.payload);
    ASSERT_TRUE(outcome.answer) << step.command;
    EXPECT_TRUE(outcome.answer->ok) << step.command;
    EXPECT_EQ(outcome.answer->json, step.answer) << step.command;
  }

  ASSERT_EQ(value("save_secure_token", Json{{"token", token}}), true);
  EXPECT_EQ(tokens_->saved, token) << "every byte reaches the store";
  // A refusing store makes save answer false rather than an error, and the token saved before
  // stays in place.
  tokens_->refuses = true;
  EXPECT_EQ(call("save_secure_token", Json{{"token", "refused"}}).answer->json, "false");
  EXPECT_EQ(tokens_->saved, token);
}

// The page sees the store's own text, and a failing store loses nothing already saved.
TEST_F(DispatcherTest, AStoreErrorReachesThePageAsItsText) {
  ASSERT_EQ(value("save_secure_token", Json{{"token", "kept"}}), true);
  const std::string failure = "Secret Service error: the collection holding the token is locked";
  // With failure set, all three token commands answer not-ok with exactly that text as a JSON
  // string; once it is cleared, the token saved earlier still loads.
  tokens_->failure = failure;
  for (std::string name : {"save_secure_token", "load_secure_token", "delete_secure_token"}) {
    auto outcome = call(name, Json{{"token", "other"}});
    ASSERT_TRUE(outcome.answer) << name;
    EXPECT_FALSE(outcome.answer->ok) << name;
    EXPECT_EQ(outcome.answer->json, Json(failure).dump()) << name;
  }
  tokens_->failure.reset();
  EXPECT_EQ(value("load_secure_token"), "kept");
}

// The store's calls run away from the dispatcher's own guard: what one throws is answered there.
TEST_F(DispatcherTest, AThrowingStoreIsAnsweredWithTheCommandsName) {
  // A store that throws is answered with an error text built from the command's name and the
  // exception's message.
  tokens_->throws = true;
  for (std::string name : {"save_secure_token", "load_secure_token", "delete_secure_token"}) {
    EXPECT_EQ(error(name, Json{{"token", "other"}}), "command " + name + " failed: store broke");
  }
}

TEST_F(DispatcherTest, StateCommandsNeedTheRegisteredState) {
  shell::StateRegistry empty;
  Json arguments = servers();
  // The payload carries every argument of every command, so the missing state is the only thing
  // that can fail.
  arguments["token"] = "t";
  for (std::string name :
       {"connect_tunnel", "disconnect_tunnel", "get_connection_status", "get_connection_statistics",
        "save_secure_token", "load_secure_token", "delete_secure_token"}) {
    auto outcome = call_with(empty, name, arguments);
    // The error must name the `state` parameter, the command and the word "registered".
    ASSERT_TRUE(outcome.recognised && outcome.answer && !outcome.answer->ok);
    auto text = Json::parse(outcome.answer->json).get<std::string>();
    EXPECT_NE(text.find("`state`"), std::string::npos) << text;
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_NE(text.find("registered"), std::string::npos) << text;
  }
  // Commands without state still work.
  EXPECT_TRUE(call_with(empty, "get_available_servers", Json::object()).answer->ok);
}

TEST_F(DispatcherTest, AThrowingBodyIsAnsweredAndPoisonsTheTunnel) {
  shell::StateRegistry broken;
  // The backend throws inside connect while holding the status lock; InPlaceTokenCalls serves the
  // token calls here.
  broken.manage(std::make_shared<AppState>(std::make_unique<ThrowingBackend>(),
                                           std::make_unique<MemoryTokenStore>(),
                                           std::make_unique<InPlaceTokenCalls>()));
  auto thrown = call_with(broken, "connect_tunnel", servers());
  ASSERT_TRUE(thrown.recognised && thrown.answer && !thrown.answer->ok);
  EXPECT_EQ(Json::parse(thrown.answer->json), "command connect_tunnel failed: backend broke");
  auto later = call_with(broken, "get_connection_status", Json::object());
  // After the throw, state commands answer the poisoned-lock text, while the stateless diagnostics
  // command still answers ok.
  EXPECT_EQ(Json::parse(later.answer->json), "poisoned lock: another task failed inside");
  EXPECT_TRUE(call_with(broken, "get_system_diagnostics", Json::object()).answer->ok);
}

}  // namespace
}  // namespace commands
