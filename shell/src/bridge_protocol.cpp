#include "bridge_protocol.hpp"

#include <array>

namespace shell::bridge {

namespace {

constexpr std::string_view kMalformed = "malformed bridge message";

constexpr std::array<std::int8_t, 256> base64_table() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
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
  Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return std::unexpected(std::string(kMalformed));
  std::vector<Call> calls;
  calls.reserve(parsed.size());
  for (auto& entry : parsed) {
    auto call = decode_call(entry);
    if (!call) return std::unexpected(std::move(call.error()));
    calls.push_back(std::move(*call));
  }
  return calls;
}

std::string encode_answers(std::span<const Answered> answers) {
  std::size_t size = 2;
  for (const auto& entry : answers) size += entry.answer.json.size() + 26;
  std::string out;
  out.reserve(size);
  out += '[';
  for (const auto& entry : answers) {
    if (out.size() > 1) out += ',';
    out += '[';
    out += std::to_string(entry.id);
    out += entry.answer.ok ? ",1," : ",0,";
    out += entry.answer.json;
    out += ']';
  }
  out += ']';
  return out;
}

std::expected<Bytes, std::string> decode_base64(std::string_view text) {
  static constexpr auto table = base64_table();
  if (text.size() % 4 != 0) return std::unexpected("bytes payload is not valid base64");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;

  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const std::int8_t value = table[static_cast<unsigned char>(text[i])];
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
