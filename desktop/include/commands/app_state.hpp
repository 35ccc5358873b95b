#pragma once

#include <memory>

#include "locks/poison_mutex.hpp"
#include "token_store/token_calls.hpp"
#include "token_store/token_store.hpp"
#include "vpn/tunnel_backend.hpp"

namespace commands {

// The application's one state object, registered with the shell at start-up.
struct AppState {
  AppState(std::unique_ptr<vpn::TunnelBackend> backend, std::unique_ptr<TokenStore> tokens,
           std::unique_ptr<TokenCalls> calls)
      : tunnel(std::move(backend)), token_store(std::move(tokens)), token_calls(std::move(calls)) {}

  locks::PoisonMutex<std::unique_ptr<vpn::TunnelBackend>> tunnel;
  // Only the token commands use it, one call at a time where `token_calls` runs them: no lock.
  const std::unique_ptr<TokenStore> token_store;
  // Declared after the store: its calls have ended before the store goes.
  const std::unique_ptr<TokenCalls> token_calls;
};

}  // namespace commands
