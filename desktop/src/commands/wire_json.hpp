#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/records.hpp"

// Compact JSON for every reply the page receives: members in declaration order, absent values as
// null, no whitespace. Written straight into one string: these run on every call.
namespace commands::wire {

std::string to_json(const ConnectionStatus& status);
std::string to_json(const ConnectionStatistics& stats);
std::string to_json(const std::vector<VpnServer>& servers);
std::string to_json(const SystemDiagnostics& diagnostics);
std::string to_json(bool value);
std::string to_json(const std::optional<std::string>& text);

}  // namespace commands::wire
