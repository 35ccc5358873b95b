/*
 * Reads accelerator text such as "CmdOrCtrl+Shift+S" into an Accelerator. The text is split on
 * "+", every part but the last must be a modifier name, and the last part goes through key_name,
 * which accepts a single letter or digit or one of the named keys. Modifier and key names are
 * matched without regard to case.
 */
#include <array>
#include <cctype>
#include <ranges>

#include "shell/objects.hpp"
#include "shell/text.hpp"

// Accelerator text ("CmdOrCtrl+Shift+S") read into the model's key and modifiers.
namespace shell {

namespace {

// Keys by name, beside single letters and digits.
constexpr std::array kNamedKeys = {
    "F1",     "F2",        "F3",     "F4",   "F5",    "F6",     "F7",       "F8",
    "F9",     "F10",       "F11",    "F12",  "Enter", "Space",  "Tab",      "Escape",
    "Delete", "Backspace", "Insert", "Home", "End",   "PageUp", "PageDown", "Up",
    "Down",   "Left",      "Right",  "Plus", "Minus", "Comma",  "Period",   "Slash"};

// A single letter or digit is uppercased ("s" becomes "S", "7" stays "7"). Any other text is
// compared case-insensitively with the table, and the table's own spelling is returned, so
// "pageup" becomes "PageUp".
std::expected<std::string, std::string> key_name(std::string_view text) {
  if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  }
  for (const std::string_view named : kNamedKeys) {
    if (text::ascii_lower(named) == text::ascii_lower(text)) return std::string(named);
  }
  return std::unexpected("\"" + std::string(text) + "\" is not a key this shell knows");
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  std::vector<std::string_view> parts;
  for (const auto part : std::views::split(text, '+')) parts.emplace_back(part.begin(), part.end());
  // An empty text or a doubled "+" leaves an empty part, and both are refused. This is why the
  // plus key has to be written "Plus".
  if (parts.empty() || std::ranges::any_of(parts, &std::string_view::empty)) {
    return std::unexpected("an accelerator is modifiers and one key joined by \"+\"");
  }
  // Every part except the last is a modifier. A repeated modifier only sets its flag again.
  // "CmdOrCtrl" sets control, not super.
  for (const auto part : parts | std::views::take(parts.size() - 1)) {
    const std::string name = text::ascii_lower(part);
    if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol") {
      accelerator.control = true;
    } else if (name == "cmd" || name == "command" || name == "super" || name == "meta") {
      accelerator.super = true;
    } else if (name == "shift") {
      accelerator.shift = true;
    } else if (name == "alt" || name == "option") {
      accelerator.alt = true;
    } else {
      return std::unexpected("\"" + std::string(part) + "\" is not a modifier");
    }
  }
  // The last part is the key. Its error text is passed on unchanged.
  auto key = key_name(parts.back());
  if (!key) return std::unexpected(std::move(key.error()));
  accelerator.key = std::move(*key);
  return accelerator;
}

}  // namespace shell
