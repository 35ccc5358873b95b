/*
 * Plain value records that the tunnel backend and the commands pass around before they are encoded
 * for the page. Each record compares member by member through its defaulted equality.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace commands {

// Explicit numbers fix each state's value inside one byte, whatever order the enumerators are
// listed in.
enum class ConnectionState : std::uint8_t {
  disconnected = 0,
  connecting = 1,
  connected = 2,
  disconnecting = 3,
  error = 4,
  unsupported = 5,
};

struct ConnectionStatistics {
  std::uint64_t bytes_received = 0;
  std::uint64_t bytes_sent = 0;
  std::uint64_t duration_seconds = 0;
  std::uint64_t current_upload_speed_bps = 0;
  std::uint64_t current_download_speed_bps = 0;

  bool operator==(const ConnectionStatistics&) const = default;
};

// A default-constructed status is disconnected, every optional empty and is_real_tunnel_active
// false; the fields other than state are filled only as a backend sets them.
struct ConnectionStatus {
  ConnectionState state = ConnectionState::disconnected;
  std::optional<std::string> server_id;
  std::optional<std::string> server_name;
  std::optional<std::string> server_city;
  std::optional<std::string> country_code;
  std::optional<std::string> tunnel_ip;
  std::optional<std::string> public_ip;
  std::optional<ConnectionStatistics> stats;
  std::optional<std::string> error_message;
  bool is_real_tunnel_active = false;

  bool operator==(const ConnectionStatus&) const = default;
};

// Every member except note is required; two servers are equal only when all eleven members match.
struct VpnServer {
  std::string id;
  std::string country_code;
  std::string country_name;
  std::string city;
  std::string region;
  std::string status;
  bool is_verified = false;
  bool is_active = false;
  std::uint32_t latency_ms = 0;
  std::uint32_t current_load = 0;
  std::optional<std::string> note;

  bool operator==(const VpnServer&) const = default;
};

struct SystemDiagnostics {
  std::string os;
  std::string arch;
  std::string wireguard_driver;
  std::string app_version;
  std::string network_extension_status;

  bool operator==(const SystemDiagnostics&) const = default;
};

}  // namespace commands
