#include <algorithm>
#include <array>

#include "shell/app.hpp"
#include "shell/facilities.hpp"
#include "shell_js/opener_click.hpp"
#include "text.hpp"

namespace shell {

namespace facilities {

namespace {

constexpr std::array<std::string_view, 4> kSchemes{"mailto:", "tel:", "http://", "https://"};

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool same_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (text::ascii_lower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

// Admits what ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ matches: one of the schemes, a word
// character, then at least one character that is not a line break.
std::expected<void, std::string> check_address(std::string_view url) {
  const auto refuse = [&](std::string_view why) {
    return std::unexpected("the address " + json_quoted(url) +
                           " is not opened: " + std::string(why));
  };
  // The desktop takes the address as a C string: past a NUL it would open a shorter address.
  if (url.find('\0') != std::string_view::npos) return refuse("it contains a NUL character");

  const auto scheme = std::ranges::find_if(kSchemes, [&](auto s) { return url.starts_with(s); });
  if (scheme == kSchemes.end()) {
    if (std::ranges::any_of(kSchemes, [&](auto s) { return same_ignoring_case(url, s); })) {
      return refuse("its scheme must be written in lower case");
    }
    return refuse("only mailto:, tel:, http:// and https:// addresses are opened");
  }
  const std::string_view rest = url.substr(scheme->size());
  const std::string after = " after \"" + std::string(*scheme) + "\"";
  if (rest.empty()) return refuse("there is nothing" + after);
  if (!is_word(rest[0])) {
    return refuse("the first character" + after + " must be a letter, a digit or \"_\"");
  }
  if (rest.size() < 2 || rest[1] == '\n' || rest[1] == '\r') {
    return refuse("it needs at least two characters" + after);
  }
  return {};
}

}  // namespace facilities

Facility opener() {
  Facility facility = facilities::known("opener", {"open_url", "open_path", "reveal_item_in_dir"});
  // Programs are run beside addresses; the shell knows these names so that a permission table
  // can refuse them.
  for (auto& operation :
       facilities::known("process", {"spawn", "execute", "write", "kill"}).operations) {
    facility.operations.push_back(std::move(operation));
  }
  facilities::offer(facility, facilities::kOpenUrl, [](Invoke& call, FacilityContext& context) {
    auto url = facilities::arguments(call).text("url");
    if (!url) return call.reply.reject(url.error());
    if (auto admitted = facilities::check_address(*url); !admitted) {
      return call.reply.reject(admitted.error());
    }
    if (auto opened = context.desktop.open_url(*url); !opened)
      return call.reply.reject(opened.error());
    call.reply.resolve(Json(nullptr));
  });
  facility.page_script = std::string(js::kOpenerClick);
  return facility;
}

}  // namespace shell
