#include "token_store/platform.hpp"
#include "token_store/unavailable.hpp"

namespace commands::token_store {

std::unique_ptr<TokenStore> platform_store() {
  return std::make_unique<UnavailableStore>();
}

// There is no store to wait on: every call fails at once.
std::unique_ptr<TokenCalls> platform_token_calls() {
  return std::make_unique<InPlaceTokenCalls>();
}

}  // namespace commands::token_store
