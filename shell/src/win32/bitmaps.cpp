#include "bitmaps.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace shell::win32 {

namespace {

// Where pixel (x, y) of a row-major four-byte-per-pixel image `width` pixels wide starts.
std::size_t pixel_offset(int x, int y, int width) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)) *
         4;
}

// One BGRA pixel per destination pixel, each the alpha-weighted mean of the source pixels it
// covers (the nearest one when it covers less than one).
Bytes scaled_bgra(const Image& image, int size, bool premultiplied) {
  Bytes out(pixel_offset(0, size, size));  // just past the last row
  for (int y = 0; y < size; ++y) {
    const int top = y * image.height / size;
    const int bottom = std::max(top + 1, (y + 1) * image.height / size);
    for (int x = 0; x < size; ++x) {
      const int left = x * image.width / size;
      const int right = std::max(left + 1, (x + 1) * image.width / size);
      std::uint64_t red = 0;
      std::uint64_t green = 0;
      std::uint64_t blue = 0;
      std::uint64_t alpha = 0;
      for (int sy = top; sy < bottom; ++sy) {
        for (int sx = left; sx < right; ++sx) {
          const auto* pixel = &image.rgba[pixel_offset(sx, sy, image.width)];
          red += std::uint64_t{pixel[0]} * pixel[3];
          green += std::uint64_t{pixel[1]} * pixel[3];
          blue += std::uint64_t{pixel[2]} * pixel[3];
          alpha += pixel[3];
        }
      }
      const std::uint64_t count =
          static_cast<std::uint64_t>(bottom - top) * static_cast<std::uint64_t>(right - left);
      auto* target = &out[pixel_offset(x, y, size)];
      const std::uint64_t mean_alpha = alpha / count;
      // Straight colour is the weighted mean; premultiplied, that times the pixel's alpha.
      const std::uint64_t scale = premultiplied ? mean_alpha : 255;
      const std::uint64_t divisor = alpha * 255;
      if (divisor != 0) {
        target[0] = static_cast<std::uint8_t>(blue * scale / divisor);
        target[1] = static_cast<std::uint8_t>(green * scale / divisor);
        target[2] = static_cast<std::uint8_t>(red * scale / divisor);
      }
      target[3] = static_cast<std::uint8_t>(mean_alpha);
    }
  }
  return out;
}

BitmapHandle dib_section(const Bytes& bgra, int size) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{.biSize = sizeof(BITMAPINFOHEADER),
                                    .biWidth = size,
                                    .biHeight = -size,  // top-down rows, as the model keeps them
                                    .biPlanes = 1,
                                    .biBitCount = 32,
                                    .biCompression = BI_RGB};
  void* bits = nullptr;
  BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap && bits != nullptr) std::memcpy(bits, bgra.data(), bgra.size());
  return bitmap;
}

}  // namespace

IconHandle icon_of(const Image& image, int size) {
  BitmapHandle colour = dib_section(scaled_bgra(image, size, false), size);
  // The colour's alpha decides what shows; the mask only has to be there.
  const std::vector<std::uint8_t> clear(
      static_cast<std::size_t>((size + 15) / 16) * 2 * static_cast<std::size_t>(size), 0);
  BitmapHandle mask(CreateBitmap(size, size, 1, 1, clear.data()));
  if (!colour || !mask) return nullptr;
  ICONINFO info{.fIcon = TRUE, .hbmMask = mask.get(), .hbmColor = colour.get()};
  return IconHandle(CreateIconIndirect(&info));
}

BitmapHandle menu_bitmap_of(const Image& image, int size) {
  return dib_section(scaled_bgra(image, size, true), size);
}

}  // namespace shell::win32
