#pragma once

#include <gdk/gdk.h>

namespace shell::gtk {

// Whether `display` is a Wayland connection to the sway that $SWAYSOCK names. sway has no
// maximised windows: it tells a client of the first xdg-shell version, as GTK 3 is, that a tiled
// window is maximised. Nor does it give a floating window's surface outside its geometry any
// input, so a client-side frame's margins cannot resize it there.
bool compositor_is_sway(GdkDisplay* display);

}  // namespace shell::gtk
