#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The session token, kept in the desktop's credential store. One implementation per platform,
// chosen by the build. Every error is the text the page receives; none of them contains the token.
namespace commands::token_store {

// True when the entry was written (replacing any earlier one), false when the store refused it.
std::expected<bool, std::string> save(std::string_view token);

// The saved token, or nothing when no entry exists.
std::expected<std::optional<std::string>, std::string> load();

// True when the entry is gone afterwards, whether or not it existed.
std::expected<bool, std::string> remove();

}  // namespace commands::token_store
