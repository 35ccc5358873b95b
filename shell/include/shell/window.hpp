#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.hpp"

namespace shell {

// Screen positions; like the sizes below, in physical pixels.
struct Point {
  int x = 0;
  int y = 0;

  bool operator==(const Point&) const = default;
};

struct Rect {
  Point position;
  Size size;
};

struct Monitor {
  std::optional<std::string> name;
  Rect bounds;
  Rect work_area;  // the bounds less panels and docks
  double scale_factor = 1;
};

// The monitors of the display a window is on, and where the pointer is.
struct Screen {
  std::vector<Monitor> monitors;
  std::optional<std::size_t> primary;  // indexes into `monitors`
  std::optional<std::size_t> current;  // the monitor showing most of the window
  Point cursor;
  // Why the pointer's place, or which monitor is the primary, cannot be known, where it cannot
  // (answered as the read's error).
  std::optional<std::string> cursor_unknown;
  std::optional<std::string> primary_unknown;
};

enum class Theme : std::uint8_t { light, dark };

// What a window reports about itself, read from the window system at the time of asking.
struct WindowState {
  std::string title;
  std::optional<Theme> theme;
  Rect inner;     // the content area, on the screen
  Rect outer;     // the visible window with any frame (no invisible shadow margins), on the screen
  Rect web_view;  // the web view, relative to the content area
  double scale_factor = 1;
  bool visible = false;
  bool focused = false;
  bool enabled = false;
  bool decorated = false;
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool closable = false;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool always_on_top = false;
  // Why the window's place on the screen, or whether it is minimised, cannot be known, where the
  // window system does not tell (answered as those reads' errors).
  std::optional<std::string> position_unknown;
  std::optional<std::string> minimized_unknown;
};

// What facility bodies may do with the window a call came from. Each backend implements it over
// its native window.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string_view label() const = 0;
  virtual void toggle_maximize() = 0;

  virtual WindowState state() const = 0;
  virtual Screen screen() const = 0;
  // Opens the web view's developer tools, or closes them when they are open.
  virtual std::expected<void, std::string> toggle_devtools() = 0;
};

}  // namespace shell
