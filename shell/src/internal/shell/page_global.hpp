#pragma once

#include <string>
#include <string_view>

// The shell's page scripts are written against a placeholder for the name the application gives
// its page global; start-up puts the name in. The shell's DOM events, message handler and script
// world are all named after it, so that two applications of the shell never share a name.
namespace shell::page_global {

inline constexpr std::string_view kPlaceholder = "SHELL_GLOBAL";

// A plain JavaScript identifier: ASCII letters, digits, "_" and "$", not starting with a digit.
bool valid(std::string_view name);

// `script` with every placeholder replaced by `name`.
std::string bind(std::string_view script, std::string_view name);

// The isolated script world of the shell's own scripts.
std::string script_world(std::string_view name);

}  // namespace shell::page_global
