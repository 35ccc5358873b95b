#pragma once

#include <vector>

#include "commands/records.hpp"

namespace commands {

// The fixed list of servers offered to the user, in the order they are shown.
std::vector<VpnServer> get_available_servers();

}  // namespace commands
