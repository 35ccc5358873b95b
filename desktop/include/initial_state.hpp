#pragma once

#include <memory>

#include "commands/app_state.hpp"

namespace orvane {

// The state start-up registers: the tunnel in its initial status, and the token store of the
// platform this build is for. A file of its own, so that what measures the commands links none of
// start-up.
std::shared_ptr<commands::AppState> initial_app_state();

}  // namespace orvane
