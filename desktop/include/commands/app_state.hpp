#pragma once

#include <memory>

#include "locks/poison_mutex.hpp"
#include "token_store/token_store.hpp"
#include "vpn/tunnel_backend.hpp"

namespace commands {

// The application's one state object, registered with the shell at start-up.
struct AppState {
  AppState(std::unique_ptr<vpn::TunnelBackend> backend, std::unique_ptr<TokenStore> tokens)
      : tunnel(std::move(backend)), token_store(std::move(tokens)) {}

  locks::PoisonMutex<std::unique_ptr<vpn::TunnelBackend>> tunnel;
  // Only the token commands use it, one call at a time on the window's thread: no lock.
  const std::unique_ptr<TokenStore> token_store;
};

}  // namespace commands
