#include "monitor_pixels.hpp"

#include <cmath>

namespace shell::gtk {

namespace {

bool same_place(const GdkRectangle& a, const GdkRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool mode_fills(const OutputMode& output, const GdkRectangle& bounds) {
  return output.width == bounds.width && output.height == bounds.height;
}

// Compositors scale by multiples of 1/120 (the fractional-scale protocol's step); a layout size
// rounded to whole pixels comes back to it.
double nearest_scale_step(double ratio) {
  constexpr double kSteps = 120;
  return std::round(ratio * kSteps) / kSteps;
}

int rounded(double length) {
  return static_cast<int>(std::lround(length));
}

}  // namespace

MonitorPixels::MonitorPixels(const GdkRectangle& layout, double x_unit, double y_unit, double scale)
    : layout_(layout), x_unit_(x_unit), y_unit_(y_unit), scale_(scale) {}

MonitorPixels MonitorPixels::of(const MonitorInLayout& monitor,
                                const std::vector<OutputMode>& outputs) {
  const GdkRectangle& bounds = monitor.bounds;
  const double whole = monitor.whole_scale;
  for (const OutputMode& output : outputs) {
    if (output.make != monitor.make || output.model != monitor.model) continue;
    // Without layout sizes, a monitor as large as its output's mode is already in device pixels.
    if (output.logical.has_value() ? !same_place(*output.logical, bounds)
                                   : !mode_fills(output, bounds)) {
      continue;
    }
    if (mode_fills(output, bounds) || bounds.width <= 0 || bounds.height <= 0) {
      return {bounds, 1, 1, whole};
    }
    const double x_unit = static_cast<double>(output.width) / bounds.width;
    const double y_unit = static_cast<double>(output.height) / bounds.height;
    return {bounds, x_unit, y_unit, nearest_scale_step(x_unit)};
  }
  return {bounds, whole, whole, whole};
}

Rect MonitorPixels::device(const GdkRectangle& rect) const {
  // From the monitor's own corner, so that its far edges land on whole device pixels.
  const int left = rounded(layout_.x * x_unit_);
  const int top = rounded(layout_.y * y_unit_);
  const auto across = [&](int x) {
    return left + rounded((x - layout_.x) * x_unit_);
  };
  const auto down = [&](int y) {
    return top + rounded((y - layout_.y) * y_unit_);
  };
  const int x = across(rect.x);
  const int y = down(rect.y);
  return Rect{
      .position = {.x = x, .y = y},
      .size = {.width = across(rect.x + rect.width) - x, .height = down(rect.y + rect.height) - y}};
}

}  // namespace shell::gtk
