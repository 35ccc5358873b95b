#pragma once

#include <string_view>

namespace shell {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF. A NUL is a character like any other.
bool is_utf8(std::string_view text);

}  // namespace shell
