#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/reply.hpp"

// Small text helpers of the shell's own parsing and answering.
namespace shell::text {

// The value of an ASCII hexadecimal digit, of either case.
std::optional<int> hex_digit(char c);

// ASCII letters in lower case, every other byte as it is: the locale plays no part.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

// `value` serialised compactly. Page text may hold bytes that are not UTF-8; they become U+FFFD
// rather than failing the answer.
std::string lossy_dump(const Json& value);

}  // namespace shell::text
