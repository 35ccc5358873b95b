#include "dialog_marks.hpp"

#include "page_secret.hpp"
#include "shell_js/dialogs.hpp"

namespace shell::win32 {

std::expected<DialogMarks, std::string> DialogMarks::open() {
  auto secret = page_secret("the page's dialogs");
  if (!secret) return std::unexpected(secret.error());
  // Hexadecimal digits and a colon: the same text in either width.
  std::wstring head(secret->begin(), secret->end());
  head += L':';
  return DialogMarks(std::move(*secret), std::move(head));
}

std::string DialogMarks::script() const {
  // As with the gestures, the secret is an argument of the top-level call, in the text of no
  // function, and the mark is joined to a string that is already the page's text.
  return "((dialogs, head) => {\n"
         "  \"use strict\";\n"
         "  dialogs((type, text) => head + text);\n"
         "})(" +
         std::string(js::kDialogs) + ", \"" + secret_ + ":\");\n";
}

std::optional<std::wstring> DialogMarks::read(std::wstring_view message) const {
  if (!message.starts_with(head_)) return std::nullopt;
  return std::wstring(message.substr(head_.size()));
}

}  // namespace shell::win32
