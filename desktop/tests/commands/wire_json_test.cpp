#include "commands/wire_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "commands/server_catalogue.hpp"

namespace commands {
namespace {

constexpr std::string_view kInitialStatus =
    R"({"state":"disconnected","serverId":null,"serverName":null,"serverCity":null,)"
    R"("countryCode":null,"tunnelIp":null,"publicIp":null,"stats":null,"errorMessage":null,)"
    R"("isRealTunnelActive":false})";

TEST(WireJson, InitialStatusWritesEveryMemberInOrder) {
  EXPECT_EQ(wire::to_json(ConnectionStatus{}), kInitialStatus);
}

TEST(WireJson, StatusWithEveryMemberAndNestedStats) {
  ConnectionStatus status{
      .state = ConnectionState::connected,
      .server_id = "id",
      .server_name = "",
      .server_city = "Zürich",
      .country_code = "CH",
      .tunnel_ip = "10.0.0.2",
      .public_ip = "203.0.113.7",
      .stats = ConnectionStatistics{.bytes_received = 0,
                                    .bytes_sent = 1,
                                    .duration_seconds = 60,
                                    .current_upload_speed_bps = 7,
                                    .current_download_speed_bps =
                                        std::numeric_limits<std::uint64_t>::max()},
      .error_message = std::nullopt,
      .is_real_tunnel_active = true,
  };
  EXPECT_EQ(wire::to_json(status),
            R"({"state":"connected","serverId":"id","serverName":"","serverCity":"Zürich",)"
            R"("countryCode":"CH","tunnelIp":"10.0.0.2","publicIp":"203.0.113.7",)"
            R"("stats":{"bytesReceived":0,"bytesSent":1,"durationSeconds":60,)"
            R"("currentUploadSpeedBps":7,"currentDownloadSpeedBps":18446744073709551615},)"
            R"("errorMessage":null,"isRealTunnelActive":true})");
}

TEST(WireJson, EveryStateHasItsWireName) {
  struct Case {
    ConnectionState state;
    std::string_view name;
  };
  for (auto [state, name] :
       {Case{ConnectionState::disconnected, "disconnected"},
        Case{ConnectionState::connecting, "connecting"},
        Case{ConnectionState::connected, "connected"},
        Case{ConnectionState::disconnecting, "disconnecting"},
        Case{ConnectionState::error, "error"}, Case{ConnectionState::unsupported, "unsupported"}}) {
    auto json = wire::to_json(ConnectionStatus{.state = state});
    EXPECT_TRUE(json.starts_with(R"({"state":")" + std::string(name) + "\",")) << json;
  }
}

TEST(WireJson, TextEscapes) {
  struct Case {
    std::string text;
    std::string_view json;
  };
  const Case cases[] = {
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/\x7f", "\"/\x7f\""},
      {"café ® 東京 🛡", "\"café ® 東京 🛡\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wire::to_json(std::optional<std::string>(c.text)), c.json);
  }
  EXPECT_EQ(wire::to_json(std::optional<std::string>()), "null");
}

// Long texts are scanned eight bytes at a time: a character that needs an escape is found in
// every place of a block and in the bytes after the last whole block.
TEST(WireJson, EscapesAreFoundAtEveryOffsetOfALongText) {
  const std::string plain(29, 'x');
  const std::pair<char, std::string_view> escaped[] = {
      {'"', R"(\")"}, {'\\', R"(\\)"}, {'\n', R"(\n)"}, {'\x1f', R"(\u001f)"}, {'\0', R"(\u0000)"}};
  for (std::size_t at = 0; at <= plain.size(); ++at) {
    for (const auto& [character, escape] : escaped) {
      std::string text = plain;
      text.insert(at, 1, character);
      const std::string expected =
          "\"" + plain.substr(0, at) + std::string(escape) + plain.substr(at) + "\"";
      EXPECT_EQ(wire::to_json(std::optional<std::string>(text)), expected) << "at " << at;
    }
  }
  // Bytes just past the escaped ones, and those with the top bit set, are plain.
  const std::string plain_bytes = "!#[]^~\x7f\x80\xff !#[]^~\x7f\x80\xff";
  EXPECT_EQ(wire::to_json(std::optional<std::string>(plain_bytes)), "\"" + plain_bytes + "\"");
}

TEST(WireJson, ServerNoteNullOrPresent) {
  VpnServer server{.id = "a",
                   .country_code = "DE",
                   .country_name = "Germany",
                   .city = "Frankfurt",
                   .region = "Europe",
                   .status = "NOT_AVAILABLE",
                   .latency_ms = 4294967295U,
                   .current_load = 0};
  EXPECT_EQ(wire::to_json(std::vector{server}),
            R"([{"id":"a","countryCode":"DE","countryName":"Germany","city":"Frankfurt",)"
            R"("region":"Europe","status":"NOT_AVAILABLE","isVerified":false,"isActive":false,)"
            R"("latencyMs":4294967295,"currentLoad":0,"note":null}])");
  server.note = "n";
  EXPECT_TRUE(wire::to_json(std::vector{server}).ends_with(R"("note":"n"}])"));
  EXPECT_EQ(wire::to_json(std::vector<VpnServer>{}), "[]");
}

TEST(WireJson, PlainReplies) {
  EXPECT_EQ(wire::to_json(true), "true");
  EXPECT_EQ(wire::to_json(false), "false");
  EXPECT_EQ(wire::to_json(ConnectionStatistics{}),
            R"({"bytesReceived":0,"bytesSent":0,"durationSeconds":0,"currentUploadSpeedBps":0,)"
            R"("currentDownloadSpeedBps":0})");
}

TEST(WireJson, DiagnosticsKeepSnakeCaseKeys) {
  SystemDiagnostics diagnostics{.os = "o",
                                .arch = "a",
                                .wireguard_driver = "w",
                                .app_version = "v",
                                .network_extension_status = "n"};
  EXPECT_EQ(wire::to_json(diagnostics),
            R"({"os":"o","arch":"a","wireguard_driver":"w","app_version":"v",)"
            R"("network_extension_status":"n"})");
}

}  // namespace
}  // namespace commands
