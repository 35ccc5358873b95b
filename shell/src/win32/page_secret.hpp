#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace shell::win32 {

// 128 bits from the system's random number generator, as 32 lower-case hexadecimal digits: a
// secret the host's document script holds and page script cannot guess. On failure, why `use`
// has none.
std::expected<std::string, std::string> page_secret(std::string_view use);

}  // namespace shell::win32
