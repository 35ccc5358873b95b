#pragma once

#include "commands/records.hpp"

namespace commands {

// Fixed texts naming the platform, the tunnel driver and the client's version.
SystemDiagnostics get_system_diagnostics();

}  // namespace commands
