#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "shell/objects.hpp"

// The bounds on what a page's menus may become, so that no menu costs more to draw, check or
// take down than a person could ever use. A submenu held in several places counts each time.
namespace shell {

// Submenus inside submenus, below the menu itself.
inline constexpr std::size_t kMaxMenuDepth = 16;
// Items one menu or submenu holds.
inline constexpr std::size_t kMaxMenuItems = 1000;
// Entries a menu shows, with those of every submenu as often as it appears.
inline constexpr std::size_t kMaxShownEntries = 2000;
// Bytes of an item's text or id, and of a tray icon's tooltip, title or id.
inline constexpr std::size_t kMaxMenuText = 1024;

// Why `menu` passes the depth or the shown-entries bound, or nothing. Never recurses.
std::expected<void, std::string> check_menu_shape(const MenuItem& menu);

// Why `count` more items would not fit in `menu`, or nothing.
std::expected<void, std::string> check_menu_room(const MenuItem& menu, std::size_t count);

// Whether `item` is among the items of `menu` or of any submenu below it. Each submenu is looked
// through once, however often it appears.
bool menu_holds(const MenuItem& menu, const MenuItem& item);

}  // namespace shell
