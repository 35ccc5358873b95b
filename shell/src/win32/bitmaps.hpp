#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "shell/objects.hpp"

namespace shell::win32 {

struct GdiObjectDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// `image` scaled to a square of `size` pixels, as the system draws it in a tray (an icon with its
// alpha) and in a menu (a 32-bit bitmap, colour premultiplied by alpha). Null when the system
// refuses the handles.
IconHandle icon_of(const Image& image, int size);
BitmapHandle menu_bitmap_of(const Image& image, int size);

}  // namespace shell::win32
