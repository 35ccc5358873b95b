// A monitor's GDK units in device pixels, for the layouts compositors announce: in device pixels
// (mutter), in logical pixels at whole and fractional scales (wlroots, kwin, mutter with scaled
// framebuffers), with sizes the compositor rounded, and without layout sizes (X11, no xdg-output).
#include "gtk/monitor_pixels.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell::gtk {
namespace {

// The monitor in every case gets this make and kModel, so only outputs built with the default
// model can describe it.
constexpr const char* kMake = "Orvane";
constexpr const char* kModel = "Test panel";

// Builds an output's mode in device pixels and, when `logical` is set, the place and size the
// compositor announced for it in GDK units; std::nullopt stands for an output with no layout
// sizes.
OutputMode output(int width, int height, std::optional<GdkRectangle> logical,
                  std::string model = kModel) {
  return {.make = kMake,
          .model = std::move(model),
          .width = width,
          .height = height,
          .logical = logical};
}

// One layout: what GDK and the compositor report, a rectangle inside the monitor to map, and the
// scale and device rectangles expected for both.
struct Case {
  const char* name;
  GdkRectangle bounds;  // the monitor as GDK lays it out
  // GDK's integer scale. The expected scale equals it wherever no matching output gives a layout
  // size, as on X11 or for an output of another model.
  int whole_scale;
  std::vector<OutputMode> outputs;
  GdkRectangle part;  // a part of the monitor, such as its work area
  // The expected factor from GDK units to device pixels. For example, a 1280-wide layout showing a
  // 1920-wide mode gives 1920 / 1280 = 1.5.
  double scale;
  Rect bounds_in_pixels;
  Rect part_in_pixels;
};

Rect rect(int x, int y, int width, int height) {
  return {.position = {.x = x, .y = y}, .size = {.width = width, .height = height}};
}

TEST(MonitorPixels, MapsEachLayoutOntoTheOutputsMode) {
  // In the rounded case the true width is 2560 / 1.5 = 1706.67, announced as 1707. The part's top
  // 27 maps to 40.5, expected as 41, and its bottom 27 + 933 = 960 lands on the mode's edge 1440,
  // so its height is 1440 - 41 = 1399. With two outputs, the monitor at x 1280 picks the second
  // output, whose 1.5 scale places it at 1280 × 1.5 = 1920.
  const std::vector<Case> cases = {
      {.name = "a layout in device pixels keeps GDK's whole scale",
       .bounds = {0, 0, 2560, 1600},
       .whole_scale = 2,
       .outputs = {output(2560, 1600, GdkRectangle{0, 0, 2560, 1600})},
       .part = {0, 32, 2560, 1568},
       .scale = 2,
       .bounds_in_pixels = rect(0, 0, 2560, 1600),
       .part_in_pixels = rect(0, 32, 2560, 1568)},
      {.name = "a logical layout at a whole scale",
       .bounds = {0, 0, 1280, 800},
       .whole_scale = 2,
       .outputs = {output(2560, 1600, GdkRectangle{0, 0, 1280, 800})},
       .part = {0, 16, 1280, 784},
       .scale = 2,
       .bounds_in_pixels = rect(0, 0, 2560, 1600),
       .part_in_pixels = rect(0, 32, 2560, 1568)},
      {.name = "a logical layout at 1.5, which GDK calls 2",
       .bounds = {0, 0, 1280, 800},
       .whole_scale = 2,
       .outputs = {output(1920, 1200, GdkRectangle{0, 0, 1280, 800})},
       .part = {0, 20, 1280, 780},
       .scale = 1.5,
       .bounds_in_pixels = rect(0, 0, 1920, 1200),
       .part_in_pixels = rect(0, 30, 1920, 1170)},
      {.name = "a layout size the compositor rounded still ends on the mode's edges",
       .bounds = {0, 0, 1707, 960},
       .whole_scale = 2,
       .outputs = {output(2560, 1440, GdkRectangle{0, 0, 1707, 960})},
       .part = {0, 27, 1707, 933},
       .scale = 1.5,
       .bounds_in_pixels = rect(0, 0, 2560, 1440),
       .part_in_pixels = rect(0, 41, 2560, 1399)},
      {.name = "two outputs of one model are told apart by their place",
       .bounds = {1280, 0, 1280, 800},
       .whole_scale = 2,
       .outputs = {output(2560, 1600, GdkRectangle{0, 0, 1280, 800}),
                   output(1920, 1200, GdkRectangle{1280, 0, 1280, 800})},
       .part = {1280, 0, 1280, 800},
       .scale = 1.5,
       .bounds_in_pixels = rect(1920, 0, 1920, 1200),
       .part_in_pixels = rect(1920, 0, 1920, 1200)},
      {.name = "an output of another model says nothing of this monitor",
       .bounds = {0, 0, 1280, 800},
       .whole_scale = 2,
       .outputs = {output(1920, 1200, GdkRectangle{0, 0, 1280, 800}, "Other panel")},
       .part = {0, 0, 1280, 800},
       .scale = 2,
       .bounds_in_pixels = rect(0, 0, 2560, 1600),
       .part_in_pixels = rect(0, 0, 2560, 1600)},
      {.name = "without layout sizes, a monitor as large as its mode is in device pixels",
       .bounds = {0, 0, 2560, 1600},
       .whole_scale = 2,
       .outputs = {output(2560, 1600, std::nullopt)},
       .part = {0, 0, 2560, 1600},
       .scale = 2,
       .bounds_in_pixels = rect(0, 0, 2560, 1600),
       .part_in_pixels = rect(0, 0, 2560, 1600)},
      {.name = "without layout sizes, a smaller monitor is in GDK's whole units",
       .bounds = {0, 0, 1280, 800},
       .whole_scale = 2,
       .outputs = {output(2560, 1600, std::nullopt)},
       .part = {0, 0, 1280, 800},
       .scale = 2,
       .bounds_in_pixels = rect(0, 0, 2560, 1600),
       .part_in_pixels = rect(0, 0, 2560, 1600)},
      {.name = "on X11 there are no outputs, and GDK's scale is the monitor's",
       .bounds = {1280, 0, 1280, 800},
       .whole_scale = 2,
       .outputs = {},
       .part = {1280, 0, 1280, 780},
       .scale = 2,
       .bounds_in_pixels = rect(2560, 0, 2560, 1600),
       .part_in_pixels = rect(2560, 0, 2560, 1560)},
  };
  // Each case builds its own MonitorPixels, so nothing carries from one layout to the next.
  for (const Case& c : cases) {
    // Every case shares the assertions below, so this names the failing layout in gtest's output.
    SCOPED_TRACE(c.name);
    // The "Other panel" output does not match this make and model, so that case falls back to the
    // whole scale and doubles 1280 × 800 to 2560 × 1600.
    const MonitorPixels pixels = MonitorPixels::of(
        {.make = kMake, .model = kModel, .bounds = c.bounds, .whole_scale = c.whole_scale},
        c.outputs);
    // This is an exact double comparison. In the rounded case 2560 / 1707 is about 1.4997, yet
    // exactly 1.5 is expected.
    EXPECT_EQ(pixels.scale(), c.scale);
    // The whole monitor and a part of it go through the same mapping. Without layout sizes, a
    // 2560-wide monitor equal to its mode stays 2560 while a 1280-wide one is doubled, though both
    // report scale 2.
    const Rect bounds = pixels.device(c.bounds);
    const Rect part = pixels.device(c.part);
    // Position and size are compared separately, so a failure shows which of the two is off.
    EXPECT_EQ(bounds.position, c.bounds_in_pixels.position);
    EXPECT_EQ(bounds.size, c.bounds_in_pixels.size);
    EXPECT_EQ(part.position, c.part_in_pixels.position);
    EXPECT_EQ(part.size, c.part_in_pixels.size);
  }
}

}  // namespace
}  // namespace shell::gtk
