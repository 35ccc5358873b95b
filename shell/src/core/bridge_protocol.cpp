#include "shell/bridge_protocol.hpp"

#include <array>
#include <optional>

#include "shell/text.hpp"

namespace shell::bridge {

namespace {

constexpr std::string_view kMalformed = "malformed bridge message";
constexpr std::string_view kTooLarge = "the call is larger than the 64 MiB limit";
constexpr std::string_view kTooDeep = "the arguments are nested deeper than 128 levels";
constexpr std::string_view kTooMany = "the message holds more than 4096 calls";
static_assert(kMaxMessageBytes == std::size_t{64} * 1024 * 1024 && kMaxPayloadDepth == 128 &&
                  kMaxCallsPerMessage == 4096,
              "the error texts name the limits");

// The message itself and its entry are two levels above any payload.
constexpr std::size_t kMaxMessageDepth = kMaxPayloadDepth + 2;

// Builds the value as nlohmann's own DOM parser does, but stops at the depth limit: neither the
// parse nor anything later that walks the value recursively (dump, copy, compare) goes deeper than
// that on the page's say.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(Json& root) : dom_(root, /*allow_exceptions=*/false) {}

  bool null() { return scalar() && dom_.null(); }
  bool boolean(bool value) { return scalar() && dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) {
    return scalar() && dom_.number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return scalar() && dom_.number_unsigned(value);
  }
  bool number_float(Json::number_float_t value, const std::string& text) {
    return scalar() && dom_.number_float(value, text);
  }
  bool string(std::string& value) { return scalar() && dom_.string(value); }
  bool binary(Json::binary_t& value) { return scalar() && dom_.binary(value); }
  bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
  bool key(std::string& name) { return dom_.key(name); }
  bool end_object() { return leave() && dom_.end_object(); }
  bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
  bool end_array() { return leave() && dom_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

  // Why the parse stopped short, if a limit stopped it.
  std::optional<std::string_view> limit() const {
    if (too_many_) return kTooMany;
    if (too_deep_) return kTooDeep;
    return std::nullopt;
  }

 private:
  // Every value in the message's own array is counted as a call as it opens, so a message of
  // millions of calls stops at the first one too many.
  bool count_entry() {
    if (depth_ != 1 || ++calls_ <= kMaxCallsPerMessage) return true;
    too_many_ = true;
    return false;
  }
  bool scalar() { return count_entry(); }
  bool enter() {
    if (!count_entry()) return false;
    if (++depth_ <= kMaxMessageDepth) return true;
    too_deep_ = true;
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t depth_ = 0;
  std::size_t calls_ = 0;
  bool too_deep_ = false;
  bool too_many_ = false;
};

// The code unit of the escape "\uXXXX" at `at`, if there is one.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const auto digit = text::hex_digit(text[i]);
    if (!digit) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(*digit);
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A page string may hold half of a surrogate pair, which JSON.stringify escapes on its own and
// which has no UTF-8 form. Each such escape becomes U+FFFD, as the page's own UTF-8 encoding would
// make it, instead of failing the whole message. Returns the repaired text when anything was
// replaced.
std::optional<std::string> replace_lone_surrogates(std::string_view text) {
  std::optional<std::string> repaired;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const auto unit = escaped_unit(text, at);
    if (!unit) {
      at += 2;  // any other escape, "\\" included; the parser judges it
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = escaped_unit(text, at + 6);
      if (next && is_low_surrogate(*next)) {
        at += 12;
        continue;
      }
    } else if (!is_low_surrogate(*unit)) {
      at += 6;
      continue;
    }
    if (!repaired) repaired.emplace(text);
    repaired->replace(at, 6, "\\uFFFD");
    at += 6;
  }
  return repaired;
}

std::expected<Json, std::string> parse_limited(std::string_view text) {
  Json parsed;
  DepthLimitedBuilder builder(parsed);
  if (Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true)) return parsed;
  return std::unexpected(std::string(builder.limit().value_or(kMalformed)));
}

constexpr std::array<std::int8_t, 256> base64_table() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}

std::expected<Call, std::string> decode_call(Json& entry) {
  if (!entry.is_array() || entry.size() != 4 || !entry[0].is_number_unsigned() ||
      !entry[1].is_string() || !entry[2].is_number_unsigned()) {
    return std::unexpected(std::string(kMalformed));
  }
  Call call{.id = entry[0].get<std::uint64_t>(),
            .command = std::move(entry[1].get_ref<std::string&>()),
            .payload = Json()};
  switch (entry[2].get<std::uint64_t>()) {
    case 0:
      call.payload = std::move(entry[3]);
      return call;
    case 1: {
      if (!entry[3].is_string()) return std::unexpected(std::string(kMalformed));
      auto bytes = decode_base64(entry[3].get_ref<const std::string&>());
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      call.payload = std::move(*bytes);
      return call;
    }
    default:
      return std::unexpected(std::string(kMalformed));
  }
}

}  // namespace

std::expected<std::vector<Call>, std::string> decode_message(std::string_view message) {
  if (message.size() > kMaxMessageBytes) return std::unexpected(std::string(kTooLarge));
  const auto repaired = replace_lone_surrogates(message);
  auto parsed = parse_limited(repaired ? std::string_view(*repaired) : message);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (!parsed->is_array()) return std::unexpected(std::string(kMalformed));
  std::vector<Call> calls;
  calls.reserve(parsed->size());
  for (auto& entry : *parsed) {
    auto call = decode_call(entry);
    if (!call) return std::unexpected(std::move(call.error()));
    calls.push_back(std::move(*call));
  }
  return calls;
}

namespace {

std::string answer_head(const Answered& entry) {
  if (entry.handed_back) return "[" + std::to_string(entry.id) + ",2,null";
  return "[" + std::to_string(entry.id) + (entry.answer.ok ? ",1," : ",0,");
}

}  // namespace

std::string encode_answers(std::vector<Answered> answers) {
  // One answer, the usual message, goes out in its own memory: an answer of many MiB is not
  // copied into a new text.
  if (answers.size() == 1 && !answers.front().handed_back) {
    std::string out = std::move(answers.front().answer.json);
    out.insert(0, "[" + answer_head(answers.front()));
    out += "]]";
    return out;
  }
  std::size_t size = 2;
  for (const auto& entry : answers) size += entry.answer.json.size() + 26;
  std::string out;
  out.reserve(size);
  out += '[';
  for (const auto& entry : answers) {
    if (out.size() > 1) out += ',';
    out += answer_head(entry);
    if (!entry.handed_back) out += entry.answer.json;
    out += ']';
  }
  out += ']';
  return out;
}

std::expected<Bytes, std::string> decode_base64(std::string_view text) {
  static constexpr auto kTable = base64_table();
  if (text.size() % 4 != 0) return std::unexpected("bytes payload is not valid base64");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;

  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const std::int8_t value = kTable[static_cast<unsigned char>(text[i])];
    if (value < 0) return std::unexpected("bytes payload is not valid base64");
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace shell::bridge
