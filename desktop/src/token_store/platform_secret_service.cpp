#include "token_store/platform.hpp"
#include "token_store/secret_service.hpp"

namespace commands::token_store {

std::unique_ptr<TokenStore> platform_store() {
  return std::make_unique<SecretServiceStore>();
}

}  // namespace commands::token_store
