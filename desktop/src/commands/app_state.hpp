#pragma once

#include <memory>

#include "locks/poison_mutex.hpp"
#include "vpn/tunnel_backend.hpp"

namespace commands {

// The application's one state object, registered with the shell at start-up.
struct AppState {
  explicit AppState(std::unique_ptr<vpn::TunnelBackend> backend) : tunnel(std::move(backend)) {}

  locks::PoisonMutex<std::unique_ptr<vpn::TunnelBackend>> tunnel;
};

}  // namespace commands
