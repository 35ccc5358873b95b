#include "token_store/unavailable.hpp"

namespace commands::token_store {

namespace {
constexpr std::string_view kUnavailable = "credential store not available in this build";
}

std::expected<bool, std::string> UnavailableStore::save(std::string_view /*token*/) {
  return std::unexpected(std::string(kUnavailable));
}

// Nothing can have been saved, so there is nothing to load.
std::expected<std::optional<std::string>, std::string> UnavailableStore::load() {
  return std::nullopt;
}

std::expected<bool, std::string> UnavailableStore::remove() {
  return std::unexpected(std::string(kUnavailable));
}

}  // namespace commands::token_store
