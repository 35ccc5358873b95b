#pragma once

#include <memory>

#include "token_store/token_calls.hpp"
#include "token_store/token_store.hpp"

namespace commands::token_store {

// The store of the platform this build is for; each platform's definition is a file of its own
// that the build picks (platform_<store>.cpp).
std::unique_ptr<TokenStore> platform_store();
// Where that store's calls run.
std::unique_ptr<TokenCalls> platform_token_calls();

}  // namespace commands::token_store
