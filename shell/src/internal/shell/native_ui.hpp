#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shell/objects.hpp"
#include "shell/window.hpp"

namespace shell {

// What the running desktop draws and does for the menu and tray facilities; each backend implements
// it over its window and its desktop's protocols.
class NativeUi {
 public:
  virtual ~NativeUi() = default;

  // Shows `tray` in the desktop's tray, or says why the desktop cannot.
  virtual std::expected<std::unique_ptr<NativeTray>, std::string> add_tray(const Tray& tray) = 0;
  // Shows `menu` as a pop-up over the window, at `at` in the content area, else at the pointer.
  virtual std::expected<void, std::string> popup(std::shared_ptr<const MenuItem> menu,
                                                 std::optional<Point> at) = 0;
  // Runs the shell's own action of a predefined item the user picked.
  virtual void perform(Predefined action) = 0;
};

}  // namespace shell
