#include "token_store/token_store.hpp"

// For builds without a credential store: every operation says so instead of pretending.
namespace commands::token_store {

namespace {
constexpr std::string_view kUnavailable = "credential store not available in this build";
}

std::expected<bool, std::string> save(std::string_view /*token*/) {
  return std::unexpected(std::string(kUnavailable));
}

// Nothing can have been saved, so there is nothing to load.
std::expected<std::optional<std::string>, std::string> load() {
  return std::nullopt;
}

std::expected<bool, std::string> remove() {
  return std::unexpected(std::string(kUnavailable));
}

}  // namespace commands::token_store
