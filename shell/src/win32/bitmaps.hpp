#pragma once

#include <windows.h>

#include "shell/objects.hpp"
#include "shell/owned.hpp"

namespace shell::win32 {

using BitmapHandle = Owned<HBITMAP, DeleteObject>;
using IconHandle = Owned<HICON, DestroyIcon>;

// `image` scaled to a square of `size` pixels, as the system draws it in a tray (an icon with its
// alpha) and in a menu (a 32-bit bitmap, colour premultiplied by alpha). Null when the system
// refuses the handles.
IconHandle icon_of(const Image& image, int size);
BitmapHandle menu_bitmap_of(const Image& image, int size);

}  // namespace shell::win32
