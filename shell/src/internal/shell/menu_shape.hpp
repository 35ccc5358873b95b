#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A menu's own items always fit in what it shows, so a cut never falls among them.
static_assert(kMaxMenuItems <= kMaxShownEntries);

// One entry a drawn menu shows.
struct ShownEntry {
  std::shared_ptr<MenuItem> item;
  // The entry whose submenu holds it, by its place in the list; none for the menu's own items.
  std::optional<std::size_t> parent;
};

// What a tray draws of `menu`, breadth first: the menu's own items, then each submenu's items in
// turn, no deeper and no more than a menu may show. A menu that grew past the bounds through a
// submenu it shares, after it was checked, is drawn cut short where the bound falls: its own
// items stay whole, and what goes is the last of the deepest submenus. Never recurses.
std::vector<ShownEntry> shown_entries(const MenuItem& menu);

// Why `menu` passes the depth or the shown-entries bound, or nothing. Never recurses.
std::expected<void, std::string> check_menu_shape(const MenuItem& menu);

// Why `count` more items would not fit in `menu`, or nothing.
std::expected<void, std::string> check_menu_room(const MenuItem& menu, std::size_t count);

// Whether `item` is among the items of `menu` or of any submenu below it. Each submenu is looked
// through once, however often it appears.
bool menu_holds(const MenuItem& menu, const MenuItem& item);

}  // namespace shell
