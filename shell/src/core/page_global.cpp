/*
 * Checks the names a page global may take and substitutes a name into facility scripts.
 */
#include "shell/page_global.hpp"

#include <algorithm>

namespace shell::page_global {

namespace {

bool identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

}  // namespace

bool valid(std::string_view name) {
  // Accepts ASCII identifiers only: a letter, underscore or dollar sign, then more of those or
  // digits.
  return !name.empty() && identifier_start(name.front()) && std::ranges::all_of(name, [](char c) {
    return identifier_start(c) || (c >= '0' && c <= '9');
  });
}

std::string bind(std::string_view script, std::string_view name) {
  std::string out;
  out.reserve(script.size());
  // Each search runs on the unconsumed rest of the script, so a name that itself contains the
  // placeholder is never expanded again.
  for (auto at = script.find(kPlaceholder); at != std::string_view::npos;
       at = script.find(kPlaceholder)) {
    out.append(script.substr(0, at)).append(name);
    script.remove_prefix(at + kPlaceholder.size());
  }
  out.append(script);
  return out;
}

std::string script_world(std::string_view name) {
  return std::string(name) + "-shell";
}

}  // namespace shell::page_global
