#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace commands {

// Where the session token is kept: the desktop's credential store, outside the process, so an
// implementation holds no copy of it. Every error is the text the page receives; none of them
// contains the token.
class TokenStore {
 public:
  virtual ~TokenStore() = default;

  // True when the entry was written (replacing any earlier one), false when the store refused it.
  virtual std::expected<bool, std::string> save(std::string_view token) = 0;

  // The saved token, or nothing when no entry exists.
  virtual std::expected<std::optional<std::string>, std::string> load() = 0;

  // True when the entry is gone afterwards, whether or not it existed.
  virtual std::expected<bool, std::string> remove() = 0;
};

}  // namespace commands
