#pragma once

#include "token_store/token_store.hpp"

namespace commands::token_store {

// The store of builds without a credential store, and of the fuzz targets: every operation says
// so instead of pretending.
class UnavailableStore final : public TokenStore {
 public:
  std::expected<bool, std::string> save(std::string_view token) override;
  std::expected<std::optional<std::string>, std::string> load() override;
  std::expected<bool, std::string> remove() override;
};

}  // namespace commands::token_store
