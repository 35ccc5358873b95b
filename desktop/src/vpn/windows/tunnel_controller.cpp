/*
 * Keeps the connection status that the tunnel commands report, behind one poison-aware lock, and
 * never brings a tunnel up. connect records the requested server as an error carrying the
 * not-configured text and then fails with that same text. disconnect puts back the default status,
 * and the two getters return copies read under the lock.
 */
#include "vpn/windows/tunnel_controller.hpp"

#include <stdexcept>

#include "commands/server_catalogue.hpp"

namespace vpn {

namespace {

// A poisoned status lock means an earlier operation died half-way: there is no sound status left
// to report, so this is an internal failure rather than an answer.
locks::PoisonMutex<commands::ConnectionStatus>::Guard lock_status(
    locks::PoisonMutex<commands::ConnectionStatus>& status) {
  auto guard = status.lock();
  // Throwing here means every caller can assume it holds a working guard and never has to handle a
  // missing one.
  if (!guard) throw std::logic_error("src/vpn/windows: the current_status lock is poisoned");
  return std::move(*guard);
}

}  // namespace

std::expected<commands::ConnectionStatus, std::string> TunnelController::connect(
    std::string_view server_id, std::string_view server_name, std::string_view server_city,
    std::string_view country_code) {
  // The status is written before the call fails, so a later get_status still shows which server
  // was asked for and why it was refused.
  auto status = lock_status(current_status_);
  *status = commands::ConnectionStatus{
      .state = commands::ConnectionState::error,
      .server_id = std::string(server_id),
      .server_name = std::string(server_name),
      .server_city = std::string(server_city),
      .country_code = std::string(country_code),
      .error_message = std::string(commands::kNotConfigured),
  };
  return std::unexpected(std::string(commands::kNotConfigured));
}

std::expected<commands::ConnectionStatus, std::string> TunnelController::disconnect() {
  auto status = lock_status(current_status_);
  *status = commands::ConnectionStatus{};
  // The caller gets a copy of the reset status, the same value get_status returns right
  // afterwards.
  return *status;
}

commands::ConnectionStatus TunnelController::get_status() {
  return *lock_status(current_status_);
}

commands::ConnectionStatistics TunnelController::get_statistics() {
  auto status = lock_status(current_status_);
  // When no statistics are held, every counter reads zero instead of the call failing.
  return status->stats.value_or(commands::ConnectionStatistics{});
}

}  // namespace vpn
