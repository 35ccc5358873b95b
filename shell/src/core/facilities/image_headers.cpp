/*
 * Reads the width and height declared in PNG, JPEG and ICO headers and checks them against the
 * shell's image limits, so a decoder is only handed files whose declared size is allowed.
 * check_image_file picks the format from the leading signature and collects every declared size
 * (an ICO can declare several). It then refuses the file if any size fails check_image_size. A
 * header that is too short or has the wrong structure yields no sizes, and the file is refused as
 * damaged.
 */
#include <algorithm>
#include <array>
#include <ranges>
#include <string_view>

#include "shell/objects.hpp"

// Image files' headers read for the size they declare, before any decoder sees the pixels.
namespace shell {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 3> kJpegSignature = {0xff, 0xd8, 0xff};
constexpr std::array<std::uint8_t, 4> kIcoSignature = {0x00, 0x00, 0x01, 0x00};

// One width and height pair taken from a header, widened to 64 bits before the limits are checked.
struct DeclaredSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::ranges::equal(bytes.first(magic.size()), magic);
}

// Folds bytes with the first byte most significant: {0x01, 0x02} gives 258.
std::uint64_t big_endian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (const auto byte : bytes) value = (value << 8) | byte;
  return value;
}

// The same fold over the reversed bytes, so the last byte is most significant: {0x02, 0x01} gives
// 258.
std::uint64_t little_endian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (const auto byte : std::views::reverse(bytes)) value = (value << 8) | byte;
  return value;
}

// Width and height are the first fields of the IHDR chunk, which must come first.
std::vector<DeclaredSize> png_size(std::span<const std::uint8_t> bytes) {
  // The IHDR type is read at offset 12, after the 8-byte signature and the chunk's 4-byte length.
  // Width is at 16 and height at 20, each 4 bytes, so 24 bytes is the least that can be read.
  if (bytes.size() < 24 || !std::ranges::equal(bytes.subspan(12, 4), std::string_view("IHDR"))) {
    return {};
  }
  return {DeclaredSize{.width = big_endian(bytes.subspan(16, 4)),
                       .height = big_endian(bytes.subspan(20, 4))}};
}

// The size is in the frame header (SOFn), found by walking the segments before it.
std::vector<DeclaredSize> jpeg_size(std::span<const std::uint8_t> bytes) {
  // Scanning starts at offset 2, after the start-of-image marker. Each segment begins with 0xff
  // and a marker byte, followed by a 2-byte length that counts itself but not the marker.
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xff) return {};
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = big_endian(bytes.subspan(at + 2, 2));
    // Frame headers are the markers in the range tested here, with three values excluded. Within a
    // frame header the height comes first, at at+5, and the width follows at at+7.
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > bytes.size()) return {};
      return {DeclaredSize{.width = big_endian(bytes.subspan(at + 7, 2)),
                           .height = big_endian(bytes.subspan(at + 5, 2))}};
    }
    // A length under 2 cannot cover its own two bytes, so the header is damaged. Otherwise the
    // next segment starts 2 + length bytes on. Example: at 2 with length 16 moves to 20.
    if (length < 2) return {};
    at += 2 + length;
  }
  return {};
}

// Every entry of the directory: 0 in its size bytes means 256, and an entry stored as PNG
// declares its own size.
std::vector<DeclaredSize> ico_sizes(std::span<const std::uint8_t> bytes) {
  // The entry count is at offset 4, and the 16-byte entries follow from offset 6. Example: 2
  // entries need at least 38 bytes.
  if (bytes.size() < 6) return {};
  const std::size_t count = little_endian(bytes.subspan(4, 2));
  if (count == 0 || bytes.size() < 6 + count * 16) return {};
  std::vector<DeclaredSize> sizes;
  for (std::size_t entry = 0; entry < count; ++entry) {
    const auto fields = bytes.subspan(6 + entry * 16, 16);
    sizes.push_back({fields[0] == 0 ? 256U : fields[0], fields[1] == 0 ? 256U : fields[1]});
    const std::size_t offset = little_endian(fields.subspan(12, 4));
    // When an entry's data starts with a PNG signature, the PNG's own IHDR size is checked as
    // well. A damaged embedded PNG fails the whole file.
    if (offset < bytes.size() && starts_with(bytes.subspan(offset), kPngSignature)) {
      auto inner = png_size(bytes.subspan(offset));
      if (inner.empty()) return {};
      sizes.push_back(inner.front());
    }
  }
  return sizes;
}

}  // namespace

std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return std::unexpected("an image is at least 1 by 1 pixel");
  // Because the side tests come first in the ||, the product is computed only when both sides are
  // within kMaxImageSide.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    return std::unexpected("the image is " + std::to_string(width) + " by " +
                           std::to_string(height) + " pixels; at most " +
                           std::to_string(kMaxImageSide) + " a side and " +
                           std::to_string(kMaxImagePixels) + " pixels are kept");
  }
  return {};
}

std::expected<void, std::string> check_image_file(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected("not an image: there are no bytes");
  std::vector<DeclaredSize> declared;
  // The format is chosen by signature only, testing PNG, then JPEG, then ICO.
  if (starts_with(bytes, kPngSignature)) {
    declared = png_size(bytes);
  } else if (starts_with(bytes, kJpegSignature)) {
    declared = jpeg_size(bytes);
  } else if (starts_with(bytes, kIcoSignature)) {
    declared = ico_sizes(bytes);
  } else {
    return std::unexpected("not an image: the bytes are not PNG, ICO or JPEG");
  }
  if (declared.empty()) return std::unexpected("not an image: its header is cut short or damaged");
  for (const auto& size : declared) {
    if (auto kept = check_image_size(size.width, size.height); !kept) return kept;
  }
  return {};
}

}  // namespace shell
