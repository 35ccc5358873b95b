#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <vector>

namespace shell::gtk {

// An output as the Wayland compositor announces it: its current mode in device pixels, turned as
// the output is, which GDK does not give, and its place in the compositor's layout where the
// compositor says (xdg-output).
struct OutputMode {
  std::string make;
  std::string model;
  int width = 0;
  int height = 0;
  std::optional<GdkRectangle> logical;
};

// The outputs of `display`, asked of the compositor afresh; none when it is not a Wayland display.
std::vector<OutputMode> wayland_output_modes(GdkDisplay* display);

}  // namespace shell::gtk
