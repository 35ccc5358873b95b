#include "token_store/platform.hpp"
#include "token_store/unavailable.hpp"

namespace commands::token_store {

std::unique_ptr<TokenStore> platform_store() {
  return std::make_unique<UnavailableStore>();
}

}  // namespace commands::token_store
