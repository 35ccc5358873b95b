#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "bitmaps.hpp"
#include "shell/menu_activation.hpp"
#include "shell/objects.hpp"
#include "shell/owned.hpp"
#include "shell/resources.hpp"

namespace shell::win32 {

using MenuHandle = Owned<HMENU, DestroyMenu>;

// A Win32 pop-up menu drawn from the model as it is at the time (as core's `shown_entries` walks
// it), with the bitmaps of its icons and the item behind each command id.
class NativeMenu {
 public:
  static NativeMenu build(const MenuItem& menu, Resources& resources);

  HMENU handle() const { return menu_.get(); }
  // The user picked the entry with id `command`.
  void choose(UINT command) const;

 private:
  NativeMenu() = default;
  // Appends `item` to `target`; answers the item's own pop-up where it is a submenu.
  HMENU add(HMENU target, const std::shared_ptr<MenuItem>& item, Resources& resources);

  MenuHandle menu_;
  std::vector<BitmapHandle> bitmaps_;
  std::vector<ItemActivation> commands_;  // command id n is entry n - 1
};

// How an accelerator reads after the tab of a Win32 menu entry: "Ctrl+Shift+Q".
std::wstring accelerator_text(const Accelerator& accelerator);

// Shows `menu` at `screen` for `owner` until the user picks an entry or dismisses it, then runs the
// pick. The owner comes to the foreground first, so that a click elsewhere closes the menu.
void track(const NativeMenu& menu, HWND owner, POINT screen);

}  // namespace shell::win32
