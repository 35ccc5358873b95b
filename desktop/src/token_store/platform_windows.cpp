#include "token_store/platform.hpp"
#include "token_store/windows.hpp"

namespace commands::token_store {

std::unique_ptr<TokenStore> platform_store() {
  return std::make_unique<CredentialManagerStore>();
}

}  // namespace commands::token_store
