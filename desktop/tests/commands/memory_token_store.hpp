#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "token_store/token_store.hpp"

namespace commands {

// A store of the test's own, for what the page receives from the token commands; the real stores
// are tested against the real credential stores (token_store/).
class MemoryTokenStore final : public TokenStore {
 public:
  std::expected<bool, std::string> save(std::string_view token) override {
    if (throws) throw std::runtime_error("store broke");
    if (failure) return std::unexpected(*failure);
    if (refuses) return false;
    saved = std::string(token);
    return true;
  }
  std::expected<std::optional<std::string>, std::string> load() override {
    if (throws) throw std::runtime_error("store broke");
    if (failure) return std::unexpected(*failure);
    return saved;
  }
  std::expected<bool, std::string> remove() override {
    if (throws) throw std::runtime_error("store broke");
    if (failure) return std::unexpected(*failure);
    saved.reset();
    return true;
  }

  std::optional<std::string> saved;
  // Every operation fails with this text while it is set.
  std::optional<std::string> failure;
  // Save turns the token down while set.
  bool refuses = false;
  // Every operation throws while set.
  bool throws = false;
};

}  // namespace commands
