#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke.hpp"

// The objects a page creates and holds by id: images, menus with their items, and tray icons.
// Plain models; each desktop draws them its own way.
namespace shell {

// Pixels in one form everywhere: rows top to bottom, 4 bytes per pixel (R, G, B, A), straight
// (not premultiplied) alpha.
struct Image {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

// The largest image kept, decoded or given: 4096 pixels a side and 16 Mi pixels (64 MiB).
inline constexpr std::uint64_t kMaxImageSide = 4096;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{16} * 1024 * 1024;

enum class ItemKind : std::uint8_t { menu, submenu, normal, check, icon, predefined };

// Items whose action is the shell's own, run only when the user picks them.
enum class Predefined : std::uint8_t {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  show_all,
  quit
};

// A key with modifiers, as in "CmdOrCtrl+Shift+Q". `key` is the key's name as written:
// a letter or digit upper-cased, else a name such as "F5", "Enter", "Space".
struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;
};

// One node of the menu model. A menu and a submenu hold items; the others are leaves.
struct MenuItem {
  std::string owner;  // the window whose page made it, where its events go
  ItemKind kind = ItemKind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const Image> icon;
  Predefined predefined = Predefined::separator;
  std::vector<std::shared_ptr<MenuItem>> items;

  bool holds_items() const { return kind == ItemKind::menu || kind == ItemKind::submenu; }
};

// What a desktop keeps for a tray icon while it is shown.
class NativeTray {
 public:
  virtual ~NativeTray() = default;
  // The tray's own fields changed: show them as they are now.
  virtual void refresh() = 0;
  // Its menu, or an item in it, changed. The desktop's ids of the items may change with it.
  virtual void refresh_menu() = 0;
};

struct Tray {
  std::string owner;
  std::string id;
  std::shared_ptr<const Image> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::shared_ptr<MenuItem> menu;
  bool visible = true;
  bool menu_on_left_click = true;
  std::optional<std::filesystem::path> temp_dir;
  std::unique_ptr<NativeTray> native;
};

// Accepts the usual forms: modifiers ("Ctrl", "Control", "CmdOrCtrl", "CommandOrControl", "Cmd",
// "Command", "Super", "Meta", "Shift", "Alt", "Option") joined by "+" to one key. Case does not
// matter. Returns why the text is not an accelerator.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// Why an image of that size is not kept, or nothing.
std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height);

// Why `bytes` are not an image of a kind the shell decodes (PNG, ICO, JPEG), or are one that
// declares a size beyond the kept one, read from its headers before any decoder sees it: a small
// file may declare a huge image, and decoders allocate for the declared size.
std::expected<void, std::string> check_image_file(std::span<const std::uint8_t> bytes);

}  // namespace shell
