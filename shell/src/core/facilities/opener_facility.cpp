#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "shell/builder.hpp"
#include "shell/facilities.hpp"
#include "shell/text.hpp"
#include "shell_js/opener_click.hpp"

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

// The code point of the UTF-8 sequence at `at`, and its length; a byte that starts no valid
// sequence counts as itself (the page's text arrives as valid UTF-8 anyway).
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned lead = byte(at);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length == 1 || at + length > text.size()) return {lead, 1};
  char32_t point = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (byte(at + i) & 0x3F);
  return {point, length};
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
bool is_space(char32_t c) {
  return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
bool is_quote(char32_t c) {
  return c == '"' || c == '\'' || c == '`';
}
// Marks and overrides that make an address read otherwise than it opens.
bool is_bidi_format(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Forms the address pattern admits but a person would not expect to open: what reads otherwise
// than it opens, or what could leave the address where a handler reads it.
std::optional<std::string_view> unexpected_form(std::string_view url) {
  for (std::size_t at = 0; at < url.size();) {
    const auto [point, length] = code_point_at(url, at);
    if (is_control(point)) return "it contains a control character";
    if (is_space(point)) return "it contains a space";
    if (is_quote(point)) return "it contains a quotation mark";
    if (is_bidi_format(point)) return "it contains a bidirectional formatting character";
    at += length;
  }
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!url.starts_with(scheme)) continue;
    const std::string_view authority =
        url.substr(scheme.size()).substr(0, url.substr(scheme.size()).find_first_of("/?#"));
    // https://bank.example@evil.example/ opens evil.example.
    if (authority.find('@') != std::string_view::npos) {
      return "it names a user before the host, which hides the host it opens";
    }
  }
  return std::nullopt;
}

}  // namespace

// Admits what ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ matches (one of the schemes, a word
// character, then at least one character that is not a line break) and has none of the
// unexpected forms above.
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
  if (const auto form = unexpected_form(url)) return refuse(*form);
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
    if (auto opened = context.services.open_url(*url); !opened)
      return call.reply.reject(opened.error());
    call.reply.resolve(Json(nullptr));
  });
  facility.page_script = std::string(js::kOpenerClick);
  return facility;
}

}  // namespace shell
