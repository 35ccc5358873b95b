#pragma once

#include <expected>
#include <string>

#include "commands/app_state.hpp"
#include "commands/records.hpp"

// The four commands that reach the tunnel. Each holds the `tunnel` lock for its whole run.
namespace commands {

std::expected<ConnectionStatus, std::string> connect_tunnel(std::string server_id,
                                                            std::string server_name,
                                                            std::string server_city,
                                                            std::string country_code,
                                                            AppState& state);
std::expected<ConnectionStatus, std::string> disconnect_tunnel(AppState& state);
std::expected<ConnectionStatus, std::string> get_connection_status(AppState& state);
std::expected<ConnectionStatistics, std::string> get_connection_statistics(AppState& state);

}  // namespace commands
