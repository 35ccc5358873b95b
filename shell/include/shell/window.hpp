#pragma once

#include <string_view>

namespace shell {

// What facility bodies may do with the window a call came from. Each backend implements it over
// its native window.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string_view label() const = 0;
  virtual void toggle_maximize() = 0;
};

}  // namespace shell
