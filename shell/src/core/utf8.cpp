#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace shell {

namespace {

// Answers run to many MiB of mostly ASCII: eight bytes are judged at once where none has its top
// bit set.
constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;

bool ascii_block_at(std::string_view text, std::size_t at) {
  std::uint64_t block = 0;
  if (at + sizeof block > text.size()) return false;
  std::memcpy(&block, text.data() + at, sizeof block);
  return (block & kTopBits) == 0;
}

}  // namespace

bool is_utf8(std::string_view text) {
  const auto byte = [&](std::size_t at) {
    return static_cast<unsigned char>(text[at]);
  };
  for (std::size_t at = 0; at < text.size();) {
    if (ascii_block_at(text, at)) {
      at += sizeof(std::uint64_t);
      continue;
    }
    const unsigned lead = byte(at);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    // The range the second byte must fall in excludes overlong forms, surrogates and code points
    // beyond U+10FFFF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace shell
