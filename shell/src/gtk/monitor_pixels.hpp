#pragma once

#include <gdk/gdk.h>

#include <string_view>
#include <vector>

#include "shell/window.hpp"
#include "wayland_outputs.hpp"

namespace shell::gtk {

// A monitor as GDK describes it: its place and size in GDK's units and its whole scale.
struct MonitorInLayout {
  std::string_view make;
  std::string_view model;
  GdkRectangle bounds{};
  int whole_scale = 1;
};

// How a monitor's GDK units map onto its device pixels. On Wayland GDK takes a monitor's place
// and size from the compositor's layout, whose units are logical pixels where the compositor
// scales its clients (wlroots, weston, kwin, mutter told to scale framebuffers) and device pixels
// where it does not (mutter otherwise), and calls them logical either way. GDK's scale is whole:
// at a fractional scale GTK 3 draws at the next whole one and the compositor shrinks the picture,
// so the true scale is the output's mode over its size in the layout.
class MonitorPixels {
 public:
  // `monitor` as the output among `outputs` that shows it lays it out; as GDK says where none does
  // (X11, or a compositor that announces no layout sizes).
  static MonitorPixels of(const MonitorInLayout& monitor, const std::vector<OutputMode>& outputs);

  // Device pixels per unit of a window on the monitor.
  double scale() const { return scale_; }
  // `rect`, a part of the monitor in GDK's units, in device pixels: the monitor's own edges fall
  // on its mode's, whatever the layout rounded.
  Rect device(const GdkRectangle& rect) const;

 private:
  MonitorPixels(const GdkRectangle& layout, double x_unit, double y_unit, double scale);

  GdkRectangle layout_;
  double x_unit_;  // device pixels per unit, across and down
  double y_unit_;
  double scale_;
};

}  // namespace shell::gtk
