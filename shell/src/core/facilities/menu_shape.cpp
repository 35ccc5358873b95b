/*
 * Checks and lays out menu trees whose submenus may be shared, so one MenuItem can appear under
 * several parents. check_menu_shape walks the tree depth first and rejects menus that nest past
 * kMaxMenuDepth or would show more than kMaxShownEntries entries. shown_entries then lists what is
 * shown, breadth first, within those same limits. menu_holds finds whether an item sits anywhere
 * below a menu. The destructor tears down deep trees without recursing.
 */
#include "shell/menu_shape.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace shell {

namespace {

// entries counts every entry shown when the menu opens, recounting a shared submenu's entries at
// each appearance; depth is how many submenu levels lie below, 0 for a menu of plain items.
struct Shape {
  std::size_t entries = 0;
  std::size_t depth = 0;
};

std::string too_deep() {
  return "menus nest at most " + std::to_string(kMaxMenuDepth) + " submenus deep";
}

std::string too_many_shown() {
  return "the menu would show more than " + std::to_string(kMaxShownEntries) +
         " entries, counting a submenu's each time it appears";
}

}  // namespace

// Example: a root holding submenu S twice, S holding 2 items. The first S adds 1 entry, then S's 2
// on pop, and records known[S]={2,0}. The second S adds 1 plus the remembered 2, so the root
// totals 6 entries at depth 1.
std::expected<void, std::string> check_menu_shape(const MenuItem& menu) {
  // Depth first with a stack of our own; a submenu met again is counted from what it came to.
  struct Open {
    const MenuItem* menu;
    std::size_t next = 0;
    Shape shape;
  };
  std::unordered_map<const MenuItem*, Shape> known;
  std::vector<Open> open{{.menu = &menu}};
  while (true) {
    Open& top = open.back();
    if (top.next < top.menu->items.size()) {
      const MenuItem& child = *top.menu->items[top.next++];
      ++top.shape.entries;
      if (!child.holds_items()) continue;
      if (const auto found = known.find(&child); found != known.end()) {
        top.shape.entries += found->second.entries;
        top.shape.depth = std::max(top.shape.depth, found->second.depth + 1);
      } else if (open.size() > kMaxMenuDepth) {
        return std::unexpected(too_deep());
      } else {
        open.push_back({.menu = &child});
        continue;
      }
    } else {
      // Copied out because popping invalidates top, and the parent still needs its shape.
      const Open done = open.back();
      open.pop_back();
      // Popping the root ends the walk with every limit kept, so nothing for it goes into known.
      if (open.empty()) break;
      known.emplace(done.menu, done.shape);
      Shape& parent = open.back().shape;
      parent.entries += done.shape.entries;
      parent.depth = std::max(parent.depth, done.shape.depth + 1);
    }
    // Checked after every step, so an oversized menu fails as soon as its count or depth passes
    // the limit.
    const Shape& now = open.back().shape;
    if (now.depth > kMaxMenuDepth) return std::unexpected(too_deep());
    if (now.entries > kMaxShownEntries) return std::unexpected(too_many_shown());
  }
  return {};
}

// Each entry's parent is the index in the result of the entry whose submenu holds it, or none at
// the top level. Submenus at depth kMaxMenuDepth are listed but not opened, and the list stops at
// kMaxShownEntries, so a cyclic or heavily shared menu still ends.
std::vector<ShownEntry> shown_entries(const MenuItem& menu) {
  struct Pending {
    const MenuItem* menu;
    std::optional<std::size_t> entry;
    std::size_t depth;
  };
  std::vector<ShownEntry> shown;
  std::deque<Pending> pending{{.menu = &menu, .entry = std::nullopt, .depth = 0}};
  while (!pending.empty()) {
    const Pending next = pending.front();
    pending.pop_front();
    for (const auto& item : next.menu->items) {
      if (shown.size() == kMaxShownEntries) return shown;
      shown.push_back({.item = item, .parent = next.entry});
      if (item->holds_items() && next.depth < kMaxMenuDepth) {
        pending.push_back({.menu = item.get(), .entry = shown.size() - 1, .depth = next.depth + 1});
      }
    }
  }
  return shown;
}

std::expected<void, std::string> check_menu_room(const MenuItem& menu, std::size_t count) {
  if (menu.items.size() + count > kMaxMenuItems) {
    return std::unexpected("a menu holds at most " + std::to_string(kMaxMenuItems) + " items");
  }
  return {};
}

// Shared submenus are opened only once through seen; menu itself matches only if it holds itself
// somewhere below.
bool menu_holds(const MenuItem& menu, const MenuItem& item) {
  std::unordered_set<const MenuItem*> seen{&menu};
  std::vector<const MenuItem*> pending{&menu};
  while (!pending.empty()) {
    const MenuItem* next = pending.back();
    pending.pop_back();
    for (const auto& child : next->items) {
      if (child.get() == &item) return true;
      if (child->holds_items() && seen.insert(child.get()).second) pending.push_back(child.get());
    }
  }
  return false;
}

// Items are moved into a local list and freed one at a time, so a long chain of submenus is
// released without nested destructor calls. Items that another owner still holds are dropped from
// the list untouched.
MenuItem::~MenuItem() {
  std::vector<std::shared_ptr<MenuItem>> pending = std::move(items);
  while (!pending.empty()) {
    std::shared_ptr<MenuItem> last = std::move(pending.back());
    pending.pop_back();
    // Where this was the last owner, its items move here before it goes, so it goes empty.
    if (last.use_count() == 1) std::ranges::move(last->items, std::back_inserter(pending));
  }
}

}  // namespace shell
