// What a hostile or faulty page does to menus and images, through the router as it reaches them:
// every cost is bounded before the work starts, and nothing recurses per level of its nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "shell/router.hpp"
#include "support/page_calls.hpp"

namespace shell {
namespace {

// A JPEG's marker segments, as a small generator writes them: SOI, then each segment as given.
struct Segment {
  std::uint8_t marker;
  Bytes body;  // without the length; standalone markers take none
  bool standalone = false;
};

Bytes jpeg(const std::vector<Segment>& segments) {
  Bytes out = {0xff, 0xd8};
  for (const auto& segment : segments) {
    out.insert(out.end(), {0xff, segment.marker});
    if (segment.standalone) continue;
    const auto length = segment.body.size() + 2;
    out.insert(out.end(), {static_cast<std::uint8_t>(length >> 8U),
                           static_cast<std::uint8_t>(length & 0xffU)});
    out.insert(out.end(), segment.body.begin(), segment.body.end());
  }
  out.insert(out.end(), {0xff, 0xd9});
  return out;
}

// A frame header of one component, `width` by `height`; SOF2 is a progressive frame.
Segment frame(std::uint8_t marker, std::uint16_t width, std::uint16_t height) {
  const auto high = [](std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8U);
  };
  const auto low = [](std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xffU);
  };
  return {.marker = marker,
          .body = {8, high(height), low(height), high(width), low(width), 1, 1, 0x11, 0}};
}

// A scan of the one component, followed by a little entropy-coded data with a stuffed 0xff and
// a restart marker in it.
std::vector<Segment> scans(std::size_t count) {
  std::vector<Segment> out;
  for (std::size_t scan = 0; scan < count; ++scan) {
    out.push_back({.marker = 0xda, .body = {1, 1, 0, 0, 0, 0, 0x12, 0xff, 0x00, 0x34}});
    out.push_back({.marker = 0xd0, .standalone = true});
  }
  return out;
}

class HostileObjectsTest : public PageCallsTest {
 protected:
  std::uint64_t submenu_of(const std::vector<std::uint64_t>& items) {
    return item({{"kind", "Submenu"}, {"text", "level"}, {"items", items}});
  }
};

constexpr std::string_view kTooDeep = "menus nest at most 16 submenus deep";

constexpr std::string_view kHeldItems =
    "the page's menus already hold 16384 items, the most a page may have; close some first";

// Built from the bottom, each level holding the one before: refused once it passes the bound.
TEST_F(HostileObjectsTest, AChainBuiltUpwardsStopsAtTheDepthBound) {
  std::uint64_t below = item({{"kind", "MenuItem"}, {"text", "leaf"}});
  for (int level = 0; level <= 16; ++level) {
    const auto next = submenu_of({below});
    ok("resources.close", {{"rid", below}});
    below = next;
  }
  EXPECT_EQ(error("menu.new", {{"kind", "Submenu"}, {"items", {below}}}),
            "invalid args `items` for command `menu.new`: " + std::string(kTooDeep));
}

// Built from the top while the page holds two ids, as deep as the page's items go: showing it,
// wrapping it and the page's reload take no stack frame per level.
TEST_F(HostileObjectsTest, AChainBuiltDownwardsIsRefusedWhereShownAndGoesWithoutRecursing) {
  const auto menu = item({{"kind", "Menu"}});
  const std::uint64_t top = submenu_of({});
  std::uint64_t deepest = top;
  std::size_t depth = 0;
  for (;; ++depth) {
    const auto next = call("menu.new", {{"kind", "Submenu"}});
    if (!next["ok"]) {
      EXPECT_EQ(next["value"], kHeldItems);
      break;
    }
    ok("menu.append", {{"rid", deepest}, {"items", {next["value"][0]}}});
    if (deepest != top) ok("resources.close", {{"rid", deepest}});
    deepest = next["value"][0].get<std::uint64_t>();
  }
  EXPECT_EQ(depth, 16382);
  const std::string refused = std::string(kTooDeep);
  EXPECT_EQ(error("menu.popup", {{"rid", top}, {"at", nullptr}}),
            "invalid args `rid` for command `menu.popup`: " + refused);
  ok("resources.close", {{"rid", deepest}});
  EXPECT_EQ(error("menu.new", {{"kind", "Menu"}, {"items", {top}}}),
            "invalid args `items` for command `menu.new`: " + refused);
  EXPECT_EQ(error("menu.append", {{"rid", menu}, {"items", {top}}}),
            "invalid args `items` for command `menu.append`: " + refused);
  EXPECT_EQ(ok("menu.items", {{"rid", menu}}), Json::array()) << "a refused append leaves nothing";
  shell.router().resources().forget(shell.window.label());
}

// Level k holds level k-1 ten times: checking it costs as much as its distinct menus, and what it
// would show is refused once it passes the bound.
TEST_F(HostileObjectsTest, SharedSubmenusCountEachTimeTheyAppear) {
  std::uint64_t level = item({{"kind", "MenuItem"}, {"text", "leaf"}});
  int levels = 0;
  for (; levels < 12; ++levels) {
    const auto outcome =
        call("menu.new", {{"kind", "Submenu"}, {"items", std::vector<std::uint64_t>(10, level)}});
    if (!outcome["ok"]) {
      EXPECT_EQ(outcome["value"],
                "invalid args `items` for command `menu.new`: the menu would show more than "
                "2000 entries, counting a submenu's each time it appears");
      break;
    }
    level = outcome["value"][0].get<std::uint64_t>();
  }
  EXPECT_EQ(levels, 3) << "1,110 entries are shown; 11,110 are not";

  // Inside a menu that is shown, the same graph is refused where it is shown.
  const auto shown = item({{"kind", "Submenu"}});
  ok("menu.append", {{"rid", shown}, {"items", {level}}});
  const auto second = ok("menu.items", {{"rid", level}})[0]["rid"];
  const auto wide = item({{"kind", "Submenu"}, {"items", std::vector<Json>(9, second)}});
  EXPECT_EQ(error("menu.append", {{"rid", shown}, {"items", {wide}}}),
            "invalid args `items` for command `menu.append`: the menu would show more than 2000 "
            "entries, counting a submenu's each time it appears");
}

TEST_F(HostileObjectsTest, EntriesTextsAndHeldItemsAreBounded) {
  const auto leaf = item({{"kind", "MenuItem"}});
  const auto menu = item({{"kind", "Menu"}, {"items", std::vector<std::uint64_t>(1000, leaf)}});
  EXPECT_EQ(error("menu.append", {{"rid", menu}, {"items", {leaf}}}),
            "invalid args `items` for command `menu.append`: a menu holds at most 1000 items");

  const std::string long_text(1025, 'x');
  EXPECT_EQ(error("menu.new", {{"kind", "MenuItem"}, {"text", long_text}}),
            "invalid args `text` for command `menu.new`: the text is 1025 bytes; at most 1024 are "
            "kept");
  EXPECT_EQ(error("menu.set_text", {{"rid", leaf}, {"text", long_text}}),
            "invalid args `text` for command `menu.set_text`: the text is 1025 bytes; at most "
            "1024 are kept");
  EXPECT_EQ(error("menu.new", {{"kind", "MenuItem"}, {"id", long_text}}),
            "invalid args `id` for command `menu.new`: the text is 1025 bytes; at most 1024 are "
            "kept");

  // Items whose ids are closed still count while a menu holds them: with the leaf above, the
  // page may make 16,383 more.
  ok("resources.close", {{"rid", menu}});
  std::uint64_t holder = item({{"kind", "Submenu"}});
  int made = 1;
  int in_holder = 0;
  for (; made < 20000; ++made) {
    const auto outcome = call("menu.new", {{"kind", "MenuItem"}});
    if (!outcome["ok"]) {
      EXPECT_EQ(outcome["value"], kHeldItems);
      break;
    }
    const auto rid = outcome["value"][0].get<std::uint64_t>();
    if (++in_holder > 1000) {
      holder = item({{"kind", "Submenu"}});
      ++made;
      in_holder = 1;
    }
    ok("menu.append", {{"rid", holder}, {"items", {rid}}});
    ok("resources.close", {{"rid", rid}});
  }
  EXPECT_EQ(made, 16383);
}

TEST_F(HostileObjectsTest, JpegFramesAndScansAreJudgedBeforeDecoding) {
  const std::string huge =
      "the image is 65500 by 65500 pixels; at most 4096 a side and 16777216 pixels are kept";
  const Segment restart{.marker = 0xd0, .standalone = true};
  const Segment tem{.marker = 0x01, .standalone = true};
  auto scan_heavy = std::vector<Segment>{frame(0xc2, 4096, 4096)};
  std::ranges::copy(scans(2090), std::back_inserter(scan_heavy));
  auto second_frame = std::vector<Segment>{frame(0xc0, 16, 16)};
  std::ranges::copy(scans(1), std::back_inserter(second_frame));
  second_frame.push_back(frame(0xc0, 65500, 65500));
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {"2,090 progressive scans", jpeg(scan_heavy),
       "the JPEG holds 2090 scans; at most 64 are decoded"},
      {"a frame after a restart marker", jpeg({restart, frame(0xc0, 65500, 65500)}), huge},
      {"a frame after TEM", jpeg({tem, frame(0xc0, 65500, 65500)}), huge},
      {"a second frame after a scan", jpeg(second_frame), huge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error("image.from_bytes", {{"bytes", c.bytes}}), c.error) << c.name;
  }
}

}  // namespace
}  // namespace shell
