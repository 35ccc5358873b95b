#pragma once

#include "locks/poison_mutex.hpp"
#include "vpn/tunnel_backend.hpp"

namespace vpn {

// The tunnel of this build: it carries no traffic, so every connection attempt ends in "error"
// with the reason, and the counters stay at zero.
class TunnelController final : public TunnelBackend {
 public:
  std::expected<commands::ConnectionStatus, std::string> connect(
      std::string_view server_id, std::string_view server_name, std::string_view server_city,
      std::string_view country_code) override;
  std::expected<commands::ConnectionStatus, std::string> disconnect() override;
  commands::ConnectionStatus get_status() override;
  commands::ConnectionStatistics get_statistics() override;

 private:
  locks::PoisonMutex<commands::ConnectionStatus> current_status_;
};

}  // namespace vpn
