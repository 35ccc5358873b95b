#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke.hpp"

namespace shell {

// What a member that is present but null means. Each reader of arguments says which it wants:
// the shell's operations treat null as leaving an argument out, since pages pass optional
// arguments as null; the application's commands take plain required values, for which null is a
// value of the wrong type.
enum class NullMember : std::uint8_t { absent, wrong_type };

// Reads the members of a call's argument object. Every failure is the text the page gets, naming
// the argument: "invalid args `{key}` for command `{command}`: {reason}".
class Arguments {
 public:
  Arguments(const Invoke& call, NullMember null) : call_(call), null_(null) {}

  std::expected<std::string, std::string> text(std::string_view key) const;
  std::expected<std::uint64_t, std::string> id(std::string_view key) const;
  std::expected<double, std::string> number(std::string_view key) const;
  std::expected<std::vector<std::string>, std::string> texts(std::string_view key) const;
  std::expected<bool, std::string> flag(std::string_view key) const;
  // Bytes as a sequence of integers 0 to 255.
  std::expected<Bytes, std::string> bytes(std::string_view key) const;
  // No value when absent (or null, when null means absent).
  std::expected<std::optional<std::uint64_t>, std::string> optional_id(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_flag(std::string_view key) const;
  // No value when absent (or null, when null means absent).
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  // A text of at most `max_bytes`, checked before it is kept.
  std::expected<std::string, std::string> text(std::string_view key, std::size_t max_bytes) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key,
                                                                       std::size_t max_bytes) const;
  // Any JSON value; null when absent.
  std::expected<Json, std::string> value(std::string_view key) const;

  // A failure of `key` for a reason of the caller's.
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  // The member, null when absent; an error for a bytes payload or a missing required member.
  std::expected<const Json*, std::string> member(std::string_view key, bool required) const;

  const Invoke& call_;
  NullMember null_;
};

}  // namespace shell
