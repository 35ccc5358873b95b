// What a tray draws of a menu: the one walk both desktops' trays take, cut short at the bounds.
#include "shell/menu_shape.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

std::shared_ptr<MenuItem> leaf(std::string text) {
  auto item = std::make_shared<MenuItem>();
  item->text = std::move(text);
  return item;
}

std::shared_ptr<MenuItem> holder(ItemKind kind, std::string text,
                                 std::vector<std::shared_ptr<MenuItem>> items) {
  auto item = std::make_shared<MenuItem>();
  item->kind = kind;
  item->text = std::move(text);
  item->items = std::move(items);
  return item;
}

// Each entry as "parent's text > text", "> text" for the menu's own.
std::vector<std::string> drawn(const MenuItem& menu) {
  const auto shown = shown_entries(menu);
  std::vector<std::string> lines;
  for (const auto& entry : shown) {
    lines.push_back((entry.parent ? shown[*entry.parent].item->text : "") + " > " +
                    entry.item->text);
  }
  return lines;
}

TEST(ShownEntries, AMenuWithinTheBoundsIsDrawnWholeTheMenusOwnItemsFirst) {
  const auto inner = holder(ItemKind::submenu, "inner", {leaf("deep")});
  const auto more = holder(ItemKind::submenu, "more", {leaf("a"), inner});
  const auto menu = holder(ItemKind::menu, "", {leaf("first"), more, leaf("last")});
  EXPECT_EQ(drawn(*menu), (std::vector<std::string>{" > first", " > more", " > last", "more > a",
                                                    "more > inner", "inner > deep"}));
  EXPECT_TRUE(shown_entries(*holder(ItemKind::menu, "", {})).empty());
}

// A submenu shared after the menu was checked: each copy counts, so the menu shows too many.
TEST(ShownEntries, AMenuGrownPastTheEntriesBoundKeepsItsOwnItemsAndLosesTheLastSubmenusTail) {
  auto shared = holder(ItemKind::submenu, "shared", {});
  for (std::size_t n = 0; n < kMaxMenuItems; ++n) shared->items.push_back(leaf(std::to_string(n)));
  std::vector<std::shared_ptr<MenuItem>> own;
  for (int n = 0; n < 3; ++n) own.push_back(shared);
  own.push_back(leaf("quit"));
  const auto menu = holder(ItemKind::menu, "", own);
  ASSERT_FALSE(check_menu_shape(*menu));

  const auto shown = shown_entries(*menu);
  ASSERT_EQ(shown.size(), kMaxShownEntries);
  EXPECT_EQ(shown[3].item->text, "quit");
  // The first two copies are whole; the third holds what is left of the bound.
  std::vector<std::size_t> per_copy(3);
  for (std::size_t at = 4; at < shown.size(); ++at) ++per_copy.at(*shown[at].parent);
  EXPECT_EQ(per_copy,
            (std::vector<std::size_t>{kMaxMenuItems, kMaxShownEntries - 4 - kMaxMenuItems, 0}));
}

TEST(ShownEntries, SubmenusBelowTheDepthBoundAreDrawnEmpty) {
  const auto bottom = leaf("bottom");
  auto chain = holder(ItemKind::submenu, "s20", {bottom});
  for (int level = 19; level >= 1; --level) {
    chain = holder(ItemKind::submenu, "s" + std::to_string(level), {chain});
  }
  const auto menu = holder(ItemKind::menu, "", {chain});
  const auto shown = shown_entries(*menu);
  // s1 to s16 open; s17 is an entry of s16, drawn without its items.
  ASSERT_EQ(shown.size(), kMaxMenuDepth + 1);
  EXPECT_EQ(shown.back().item->text, "s17");
  for (std::size_t at = 1; at < shown.size(); ++at) EXPECT_EQ(shown[at].parent, at - 1);
}

}  // namespace
}  // namespace shell
