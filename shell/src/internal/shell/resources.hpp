#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "shell/events.hpp"
#include "shell/objects.hpp"

namespace shell {

class NativeUi;

// Sent to the page that holds the menu when the user picks an item: {"id"}.
inline constexpr std::string_view kMenuEvent = "shell:menu";
// Sent to the page that holds the tray icon when the user acts on it: {"type", "id", "position",
// "button", "buttonState"}.
inline constexpr std::string_view kTrayEvent = "shell:tray";

// The images, menu items and tray icons that pages hold by id. An id is handed out once and
// never reused. A page holds at most `kMaxResources` ids and `kMaxImageBytes` of images, and
// loses them all when it is reloaded or left. An object lives while a page id or another object
// (a menu its items, a tray its menu and icon) holds it.
class Resources {
 public:
  using Rid = std::uint64_t;
  using Object =
      std::variant<std::shared_ptr<Image>, std::shared_ptr<MenuItem>, std::shared_ptr<Tray>>;

  static constexpr std::size_t kMaxResources = 4096;
  static constexpr std::size_t kMaxImageBytes = std::size_t{256} * 1024 * 1024;

  explicit Resources(Events& events) : events_(events) {}
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  ~Resources();

  std::expected<Rid, std::string> add(std::string_view owner, Object object);
  // The id the page `owner` holds for `item`, handing out a new one if it holds none.
  std::expected<Rid, std::string> id_of(std::string_view owner,
                                        const std::shared_ptr<MenuItem>& item);

  template <class T>
  std::expected<std::shared_ptr<T>, std::string> get(std::string_view owner, Rid rid) const {
    auto found = find(owner, rid);
    if (!found) return std::unexpected(std::move(found.error()));
    if (const auto* object = std::get_if<std::shared_ptr<T>>(*found)) return *object;
    return std::unexpected(wrong_kind(rid));
  }

  std::expected<void, std::string> close(std::string_view owner, Rid rid);
  // The page in `owner` is gone: so is everything it held.
  void forget(std::string_view owner);
  void clear();

  // The id of the page's tray icon named `id`.
  std::optional<Rid> tray_rid(std::string_view owner, std::string_view id) const;

  // The desktop that draws trays and pop-ups, while one runs.
  void attach(NativeUi* native_ui) { native_ui_ = native_ui; }
  NativeUi* native_ui() const { return native_ui_; }

  // Makes `menu` the page's application menu or window menu; returns the one it replaces.
  enum class MenuRole : std::uint8_t { app, window };
  std::shared_ptr<MenuItem> set_menu(std::string_view owner, MenuRole role,
                                     std::shared_ptr<MenuItem> menu);

  // A menu or item changed: every tray shows its menu anew.
  void menus_changed();

  // From the desktop: the user picked `item` / acted on the tray `tray`.
  void activated(const std::shared_ptr<MenuItem>& item);
  void tray_event(const Tray& tray, Json payload);

 private:
  struct Entry {
    std::string owner;
    Object object;
  };

  std::expected<const Object*, std::string> find(std::string_view owner, Rid rid) const;
  static std::string wrong_kind(Rid rid);
  std::size_t image_bytes(std::string_view owner) const;
  std::size_t count(std::string_view owner) const;

  Events& events_;
  NativeUi* native_ui_ = nullptr;
  std::map<Rid, Entry> entries_;
  std::map<std::pair<std::string, MenuRole>, std::shared_ptr<MenuItem>, std::less<>> role_menus_;
  Rid next_rid_ = 1;
};

}  // namespace shell
