#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

#include "gobject.hpp"
#include "shell/platform.hpp"

namespace shell::platform {

namespace {

// Refuses an image beyond the kept size as soon as its header is read, before its pixels are
// decoded: a small file may declare a huge image.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer refused) {
  auto size = check_image_size(static_cast<std::uint64_t>(std::max(width, 0)),
                               static_cast<std::uint64_t>(std::max(height, 0)));
  if (size) return;
  *static_cast<std::string*>(refused) = std::move(size.error());
  // Should the loader decode what it already has, a 1 by 1 target keeps that small.
  gdk_pixbuf_loader_set_size(loader, 1, 1);
}

// Small enough that no loader gets far into the pixels before the header has been judged.
constexpr std::size_t kChunk = std::size_t{16} * 1024;

Image to_rgba(GdkPixbuf* pixbuf) {
  gtk::GObjectPtr<GdkPixbuf> with_alpha(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  const int width = gdk_pixbuf_get_width(with_alpha.get());
  const int height = gdk_pixbuf_get_height(with_alpha.get());
  const int stride = gdk_pixbuf_get_rowstride(with_alpha.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(with_alpha.get());
  const auto row = std::size_t(width) * 4;
  const auto rows = std::size_t(height);
  Image image{.width = width, .height = height, .rgba = Bytes(row * rows)};
  for (std::size_t y = 0; y < rows; ++y) {
    std::memcpy(image.rgba.data() + row * y, pixels + std::size_t(stride) * y, row);
  }
  return image;
}

}  // namespace

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes) {
  gtk::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  std::string refused;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &refused);
  GError* raw_error = nullptr;
  bool written = true;
  for (std::size_t at = 0; written && refused.empty() && at < bytes.size(); at += kChunk) {
    written = gdk_pixbuf_loader_write(loader.get(), bytes.data() + at,
                                      std::min(kChunk, bytes.size() - at), &raw_error);
  }
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
  gtk::GErrorPtr error(raw_error);
  if (!refused.empty()) return std::unexpected(std::move(refused));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || pixbuf == nullptr) {
    return std::unexpected(std::string("not an image: ") +
                           (error ? error->message : "the decoder produced no picture"));
  }
  return to_rgba(pixbuf);
}

}  // namespace shell::platform
