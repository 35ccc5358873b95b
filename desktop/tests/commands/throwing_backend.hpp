#pragma once

#include <stdexcept>

#include "vpn/tunnel_backend.hpp"

namespace commands {

// A backend that fails the way a broken one would: by throwing while the tunnel lock is held.
class ThrowingBackend final : public vpn::TunnelBackend {
 public:
  std::expected<ConnectionStatus, std::string> connect(std::string_view, std::string_view,
                                                       std::string_view,
                                                       std::string_view) override {
    throw std::runtime_error("backend broke");
  }
  std::expected<ConnectionStatus, std::string> disconnect() override {
    return std::unexpected(std::string("cannot tear down"));
  }
  ConnectionStatus get_status() override { return {}; }
  ConnectionStatistics get_statistics() override { return {}; }
};

}  // namespace commands
