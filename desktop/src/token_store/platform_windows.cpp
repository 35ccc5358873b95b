#include "token_store/platform.hpp"
#include "token_store/windows.hpp"

namespace commands::token_store {

std::unique_ptr<TokenStore> platform_store() {
  return std::make_unique<CredentialManagerStore>();
}

// The credential API answers from the system's own store, with no daemon of the session to wait on.
std::unique_ptr<TokenCalls> platform_token_calls() {
  return std::make_unique<InPlaceTokenCalls>();
}

}  // namespace commands::token_store
