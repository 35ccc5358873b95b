#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke.hpp"

namespace shell::facilities {

// Reads the members of a call's argument object. Every failure is the text the page gets, naming
// the argument: "invalid args `{key}` for command `{command}`: {reason}".
class Arguments {
 public:
  explicit Arguments(const Invoke& call) : call_(call) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<std::uint64_t, std::string> id(std::string_view key) const;
  std::expected<double, std::string> number(std::string_view key) const;
  std::expected<std::vector<std::string>, std::string> texts(std::string_view key) const;
  // Absent and null are the same: no value.
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  // Any JSON value; null when absent.
  std::expected<Json, std::string> value(std::string_view key) const;

  // A failure of `key` for a reason of the caller's.
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  // The member, null when absent; an error for a bytes payload or a missing required member.
  std::expected<const Json*, std::string> member(std::string_view key, bool required) const;

  const Invoke& call_;
};

}  // namespace shell::facilities
