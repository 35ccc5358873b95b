#pragma once

#include "token_store/token_store.hpp"

namespace commands::token_store {

// The token in one item of the desktop's Secret Service, through libsecret.
class SecretServiceStore final : public TokenStore {
 public:
  std::expected<bool, std::string> save(std::string_view token) override;
  std::expected<std::optional<std::string>, std::string> load() override;
  std::expected<bool, std::string> remove() override;
};

}  // namespace commands::token_store
