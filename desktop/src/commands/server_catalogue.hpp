#pragma once

#include <string_view>
#include <vector>

#include "commands/records.hpp"

namespace commands {

// Why no server can be reached: shown beside each server not deployed, and the reason every
// connection attempt fails.
inline constexpr std::string_view kNotConfigured =
    "VPN server not configured. Please deploy an Orvane VPN server first.";

// The fixed list of servers offered to the user, in the order they are shown.
std::vector<VpnServer> get_available_servers();

}  // namespace commands
