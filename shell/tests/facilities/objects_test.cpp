// Images, menus and the resource ids pages hold them by, through the router as the page reaches
// them. Images decode with the platform's own decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/resources.hpp"
#include "support/page_calls.hpp"

namespace shell {
namespace {

// Directory the image fixtures are read from; every fixture path below is joined onto it.
const std::filesystem::path kImages = SHELL_TEST_IMAGES;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty result, because
// the stream iterator starts at its end.
Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class ObjectsTest : public PageCallsTest {
 protected:
  // Collects each entry's `id` in the menu's order, so a test can compare a menu's layout as one
  // JSON array of ids.
  Json ids_of(std::uint64_t menu) {
    Json ids = Json::array();
    for (const auto& entry : ok("menu.items", {{"rid", menu}})) ids.push_back(entry["id"]);
    return ids;
  }
};

// A 2 by 1 image takes 2 × 1 × 4 = 8 RGBA bytes, which is exactly the eight values given, so
// `image.rgba` returns them unchanged.
TEST_F(ObjectsTest, ImagesFromPixelsKeepThemAndRefuseWrongSizes) {
  const Json pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto rid = ok("image.new", {{"rgba", pixels}, {"width", 2}, {"height", 1}});
  EXPECT_EQ(ok("image.size", {{"rid", rid}}), (Json{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(ok("image.rgba", {{"rid", rid}}), pixels);

  struct Case {
    Json args;
    std::string error;
  };
  // Each case breaks one rule. The error names the argument that broke it, which may be `width`
  // rather than the `rgba` bytes.
  const Case cases[] = {
      {{{"rgba", pixels}, {"width", 2}, {"height", 2}},
       "invalid args `rgba` for command `image.new`: a 2 by 2 image takes 16 bytes (4 a pixel), "
       "not 8"},
      {{{"rgba", Json::array()}, {"width", 0}, {"height", 1}},
       "invalid args `width` for command `image.new`: an image is at least 1 by 1 pixel"},
      {{{"rgba", Json::array()}, {"width", 5000}, {"height", 1}},
       "invalid args `width` for command `image.new`: the image is 5000 by 1 pixels; at most 4096 "
       "a side and 16777216 pixels are kept"},
      {{{"rgba", {256, 0, 0, 0}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `image.new`: invalid type: integer `256`, expected an "
       "integer from 0 to 255"},
      {{{"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `image.new`: command image.new missing required key rgba"},
  };
  for (const auto& c : cases) EXPECT_EQ(error("image.new", c.args), c.error) << c.args;
}

// The PNG is read by path. The JPEG and ICO are passed as bytes, so both ways into the decoder are
// exercised.
TEST_F(ObjectsTest, EncodedImagesDecodeToTheSamePixels) {
  // Red, green / blue, and white at alpha 0 in the PNG; the JPEG and ICO came from it.
  const auto png = ok("image.from_path", {{"path", (kImages / "two.png").string()}});
  EXPECT_EQ(ok("image.rgba", {{"rid", png}}),
            (Json{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0}));
  // JPEG is lossy, so these formats are checked only for their size and for 2 × 2 × 4 = 16 bytes
  // of pixels, not for exact values.
  for (const char* name : {"two.jpg", "two.ico"}) {
    const auto rid = ok("image.from_bytes", {{"bytes", file_bytes(kImages / name)}});
    EXPECT_EQ(ok("image.size", {{"rid", rid}}), (Json{{"width", 2}, {"height", 2}})) << name;
    EXPECT_EQ(ok("image.rgba", {{"rid", rid}}).size(), 16U) << name;
  }

  struct Case {
    Json bytes;
    std::string error;
  };
  // Each case is refused with the message shown. The `declares_huge` files fail on the size their
  // header states, not on a decode that ran out of memory.
  const Case cases[] = {
      {Json::array(), "not an image: there are no bytes"},
      {Json{'h', 'e', 'l', 'l', 'o'}, "not an image: the bytes are not PNG, ICO or JPEG"},
      // A small file that declares an image beyond the bound is refused before its pixels.
      {file_bytes(kImages / "declares_huge.png"),
       "the image is 20000 by 20000 pixels; at most 4096 a side and 16777216 pixels are kept"},
      {file_bytes(kImages / "declares_huge.jpg"),
       "the image is 20000 by 20000 pixels; at most 4096 a side and 16777216 pixels are kept"},
      {Json{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0},
       "not an image: its header is cut short or damaged"},
  };
  for (const auto& c : cases) EXPECT_EQ(error("image.from_bytes", {{"bytes", c.bytes}}), c.error);
  // A cut-off file may fail at more than one point in decoding, so only the prefix that marks it
  // as not an image is checked.
  EXPECT_TRUE(error("image.from_bytes", {{"bytes", file_bytes(kImages / "truncated.png")}})
                  .starts_with("not an image: "));
  // A path that cannot be read gets its own prefix, which keeps it apart from bytes that were read
  // but are not an image.
  EXPECT_TRUE(error("image.from_path", {{"path", (kImages / "none.png").string()}})
                  .starts_with("cannot read "));
}

TEST_F(ObjectsTest, IdsAreClosedOnceAndGoWithThePage) {
  const Json one_pixel = {{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}};
  const auto image = ok("image.new", one_pixel);
  const auto menu = item({{"kind", "Menu"}});
  const std::string gone =
      "there is no resource with id " + image.dump() + " (never handed out, or closed)";

  // An id of the wrong kind is refused as an argument, which is a different error from an id that
  // does not exist.
  EXPECT_EQ(error("menu.items", {{"rid", image}}),
            "invalid args `rid` for command `menu.items`: resource " + image.dump() +
                " is not of the kind this operation takes");
  // Closing succeeds with null once. After that, closing again or using the id gives the same "no
  // resource" error as an id never handed out, such as 999.
  EXPECT_EQ(ok("resources.close", {{"rid", image}}), nullptr);
  EXPECT_EQ(error("resources.close", {{"rid", image}}), gone);
  EXPECT_EQ(error("image.size", {{"rid", image}}), gone);
  EXPECT_EQ(error("resources.close", {{"rid", 999}}),
            "there is no resource with id 999 (never handed out, or closed)");

  // Forgetting the page's label drops every id the page holds, here the menu, as a reload would.
  shell.router().resources().forget("main");  // the page was reloaded
  EXPECT_FALSE(call("menu.items", {{"rid", menu}})["ok"]);

  // A page that creates in a loop meets the bound, and gets room again by closing.
  std::uint64_t last = 0;
  // The image was closed and the menu forgotten, so the page holds nothing here and exactly
  // `kMaxResources` creations succeed before the bound refuses one.
  for (std::size_t made = 0; made < Resources::kMaxResources; ++made) {
    last = ok("image.new", one_pixel).get<std::uint64_t>();
  }
  EXPECT_EQ(error("image.new", one_pixel),
            "the page already holds 4096 resources; close some with resources.close first");
  ok("resources.close", {{"rid", last}});
  // Closing one id frees one place. The new id is still larger than every earlier one, so a stale
  // id can never name a new object.
  EXPECT_GT(ok("image.new", one_pixel).get<std::uint64_t>(), last) << "ids are never reused";
}

TEST_F(ObjectsTest, MenusHoldTheirItemsInOrder) {
  const auto a = item({{"kind", "MenuItem"}, {"id", "a"}, {"text", "A"}});
  const auto b = item({{"kind", "Check"}, {"id", "b"}, {"text", "B"}, {"checked", true}});
  const auto c = item({{"kind", "Predefined"}, {"item", "Separator"}, {"id", "c"}});
  const auto sub = item({{"kind", "Submenu"}, {"id", "sub"}, {"text", "More"}, {"items", {a}}});
  const auto menu = item({{"kind", "Menu"}, {"items", {a, b}}});

  // Prepending gives c, a, b. Inserting `sub` at position 1 then gives c, sub, a, b.
  ok("menu.prepend", {{"rid", menu}, {"items", {c}}});
  ok("menu.insert", {{"rid", menu}, {"items", {sub}}, {"position", 1}});
  EXPECT_EQ(ids_of(menu), (Json{"c", "sub", "a", "b"}));
  // The page still holds `a`, so `menu.get` answers with that same rid rather than a new one.
  EXPECT_EQ(ok("menu.get", {{"rid", menu}, {"id", "a"}}),
            (Json{{"rid", a}, {"id", "a"}, {"kind", "MenuItem"}}));
  EXPECT_EQ(ok("menu.get", {{"rid", menu}, {"id", "zz"}}), nullptr);
  // `remove_at` returns the entry it removed. A position past the end gives null, not an error.
  EXPECT_EQ(ok("menu.remove_at", {{"rid", menu}, {"position", 0}})["id"], "c");
  EXPECT_EQ(ok("menu.remove_at", {{"rid", menu}, {"position", 9}}), nullptr);
  ok("menu.remove", {{"rid", menu}, {"item", a}});
  EXPECT_EQ(ids_of(menu), (Json{"sub", "b"}));
  // Removing an item the menu does not hold is an error, unlike the out-of-range `remove_at`
  // above.
  EXPECT_EQ(error("menu.remove", {{"rid", menu}, {"item", a}}),
            "invalid args `item` for command `menu.remove`: the item is not in this menu");

  // The menu keeps what it holds when the page lets go of the id; it hands out a new one.
  ok("resources.close", {{"rid", b}});
  // Once the page closes `b`, the menu still holds the item and hands out a fresh rid for it. The
  // item keeps its state, so it is still checked.
  const auto b_again = ok("menu.get", {{"rid", menu}, {"id", "b"}});
  EXPECT_NE(b_again["rid"], b);
  EXPECT_EQ(ok("menu.is_checked", {{"rid", b_again["rid"]}}), true);

  const std::string inside_itself =
      "invalid args `items` for command `menu.append`: a submenu cannot be put inside itself";
  // `outer` holds `sub`, so appending `outer` to `sub` would make a cycle just as surely as
  // appending `sub` to itself.
  const auto outer = item({{"kind", "Submenu"}, {"text", "Outer"}, {"items", {sub}}});
  EXPECT_EQ(error("menu.append", {{"rid", sub}, {"items", {sub}}}), inside_itself);
  EXPECT_EQ(error("menu.append", {{"rid", sub}, {"items", {outer}}}), inside_itself);
  // Only submenus nest. A top-level Menu cannot be an item.
  EXPECT_EQ(error("menu.append", {{"rid", sub}, {"items", {menu}}}),
            "invalid args `items` for command `menu.append`: a menu goes into another menu as a "
            "submenu");
  // After the removals the menu holds `sub` and `b`, so position 3 is out of range.
  EXPECT_EQ(error("menu.insert", {{"rid", menu}, {"items", {a}}, {"position", 3}}),
            "invalid args `position` for command `menu.insert`: the menu has 2 items");
  // Container operations called on a plain item are refused on `rid` as a property that kind
  // lacks.
  EXPECT_EQ(error("menu.append", {{"rid", a}, {"items", Json::array()}}),
            "invalid args `rid` for command `menu.append`: a MenuItem has no such property");
}

TEST_F(ObjectsTest, ItemPropertiesAreReadAndChangedWithTheirChecks) {
  const auto plain = item({{"kind", "MenuItem"}, {"text", "Connect"}, {"accelerator", "Ctrl+K"}});
  const auto check = item({{"kind", "Check"}, {"text", "Auto"}});
  const auto quit = item({{"kind", "Predefined"}, {"item", "Quit"}});
  const auto icon = item({{"kind", "Icon"}, {"text", "Status"}});
  const auto image = ok("image.new", {{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}});

  // A predefined Quit item has the text "Quit" without any being given.
  EXPECT_EQ(ok("menu.text", {{"rid", quit}}), "Quit");
  ok("menu.set_text", {{"rid", plain}, {"text", "Connect now"}});
  EXPECT_EQ(ok("menu.text", {{"rid", plain}}), "Connect now");
  EXPECT_EQ(ok("menu.is_enabled", {{"rid", plain}}), true);
  ok("menu.set_enabled", {{"rid", plain}, {"enabled", false}});
  EXPECT_EQ(ok("menu.is_enabled", {{"rid", plain}}), false);
  ok("menu.set_checked", {{"rid", check}, {"checked", true}});
  EXPECT_EQ(ok("menu.is_checked", {{"rid", check}}), true);
  // Passing null to `set_icon` and `set_accelerator` clears the value. Both calls succeed.
  ok("menu.set_icon", {{"rid", icon}, {"icon", image}});
  ok("menu.set_icon", {{"rid", icon}, {"icon", nullptr}});
  ok("menu.set_accelerator", {{"rid", plain}, {"accelerator", "CmdOrCtrl+Shift+F5"}});
  ok("menu.set_accelerator", {{"rid", plain}, {"accelerator", nullptr}});

  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // Property checks depend on the item's kind, accelerators are parsed into modifiers and one key,
  // and the names of enums are listed in full in the error. The two nsapp roles are refused on
  // this platform whatever rid they get.
  const Case cases[] = {
      {"menu.is_checked",
       {{"rid", plain}},
       "invalid args `rid` for command `menu.is_checked`: a MenuItem has no such property"},
      {"menu.set_icon",
       {{"rid", plain}, {"icon", image}},
       "invalid args `rid` for command `menu.set_icon`: a MenuItem has no such property"},
      {"menu.set_accelerator",
       {{"rid", plain}, {"accelerator", "Ctrl+"}},
       "invalid args `accelerator` for command `menu.set_accelerator`: an accelerator is "
       "modifiers and one key joined by \"+\""},
      {"menu.set_accelerator",
       {{"rid", plain}, {"accelerator", "Hyper+K"}},
       "invalid args `accelerator` for command `menu.set_accelerator`: \"Hyper\" is not a "
       "modifier"},
      {"menu.set_accelerator",
       {{"rid", plain}, {"accelerator", "Ctrl+Banana"}},
       "invalid args `accelerator` for command `menu.set_accelerator`: \"Banana\" is not a key "
       "this shell knows"},
      {"menu.new",
       {{"kind", "Predefined"}, {"item", "Services"}},
       "invalid args `item` for command `menu.new`: expected one of Separator, Copy, Cut, Paste, "
       "SelectAll, Undo, Redo, ShowAll, Quit"},
      {"menu.new",
       {{"kind", "Bar"}},
       "invalid args `kind` for command `menu.new`: expected one of Menu, Submenu, MenuItem, "
       "Check, Icon, Predefined"},
      {"menu.set_as_windows_menu_for_nsapp",
       {{"rid", plain}},
       "menu.set_as_windows_menu_for_nsapp exists only on macOS"},
      {"menu.set_as_help_menu_for_nsapp",
       {{"rid", plain}},
       "menu.set_as_help_menu_for_nsapp exists only on macOS"},
      {"menu.popup",
       {{"rid", plain}},
       "invalid args `rid` for command `menu.popup`: a MenuItem has no such property"},
  };
  for (const auto& c : cases) EXPECT_EQ(error(c.command, c.args), c.error) << c.command;
}

TEST_F(ObjectsTest, TheDefaultMenuAndTheMenuRoles) {
  // `menu.create_default` answers with an array whose first element is the new menu's rid.
  const auto menu = ok("menu.create_default")[0];
  const auto top = ok("menu.items", {{"rid", menu}});
  ASSERT_EQ(top.size(), 2U);
  // The first top-level entry carries the application's name. The second holds seven entries.
  EXPECT_EQ(ok("menu.text", {{"rid", top[0]["rid"]}}), "Orvane VPN");
  EXPECT_EQ(ok("menu.items", {{"rid", top[1]["rid"]}}).size(), 7U);

  const auto other = item({{"kind", "Menu"}});
  // Setting the app menu returns the one it replaces: null the first time, then `menu` when
  // `other` takes the role.
  EXPECT_EQ(ok("menu.set_as_app_menu", {{"rid", menu}}), nullptr);
  EXPECT_EQ(ok("menu.set_as_app_menu", {{"rid", other}})["rid"], menu);
  EXPECT_EQ(ok("menu.set_as_window_menu", {{"rid", menu}}), nullptr);
  // The label "other" names no window, and the menu command reports that exactly as `window.title`
  // would.
  EXPECT_EQ(error("menu.set_as_window_menu", {{"rid", menu}, {"label", "other"}}),
            error("window.title", {{"label", "other"}}));
  // No desktop runs in these tests: the operations that need one say so.
  EXPECT_EQ(error("menu.popup", {{"rid", menu}}), "no desktop is running to show the menu on");
  EXPECT_EQ(error("tray.new", {{"id", "t"}}), "no desktop is running to show a tray icon on");
  // Looking up a tray that was never made gives null even with no desktop running; it is not an
  // error.
  EXPECT_EQ(ok("tray.get_by_id", {{"id", "t"}}), nullptr);
}

}  // namespace
}  // namespace shell
