#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/records.hpp"

namespace vpn {

// What the tunnel commands need of a tunnel. Each backend guards its own state.
class TunnelBackend {
 public:
  virtual ~TunnelBackend() = default;

  virtual std::expected<commands::ConnectionStatus, std::string> connect(
      std::string_view server_id, std::string_view server_name, std::string_view server_city,
      std::string_view country_code) = 0;
  virtual std::expected<commands::ConnectionStatus, std::string> disconnect() = 0;
  virtual commands::ConnectionStatus get_status() = 0;
  virtual commands::ConnectionStatistics get_statistics() = 0;
};

}  // namespace vpn
