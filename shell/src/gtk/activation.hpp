#pragma once

#include <string>

namespace shell::gtk {

// What a start carries from the launcher that made it, so that the desktop lets a window come to
// the front for it: focus-stealing prevention holds back a window that brings no such proof.
struct Activation {
  std::string token;       // Wayland's activation token (XDG_ACTIVATION_TOKEN)
  std::string startup_id;  // X11's startup notification id (DESKTOP_STARTUP_ID)

  // This start's, from its environment; read before GTK starts, which takes them out of it.
  static Activation of_this_start();
};

}  // namespace shell::gtk
