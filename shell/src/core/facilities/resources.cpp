#include "shell/resources.hpp"

#include <algorithm>

#include "shell/menu_shape.hpp"
#include "shell/native_ui.hpp"

namespace shell {

Resources::~Resources() {
  clear();
}

std::size_t Resources::count(std::string_view owner) const {
  return static_cast<std::size_t>(std::ranges::count(
      entries_, owner, [](const auto& entry) { return std::string_view(entry.second.owner); }));
}

namespace {

// The object under a handle whose last copy gives back what it took from the page's count.
template <class T, class Counts>
std::shared_ptr<T> charged(std::shared_ptr<T> object, std::shared_ptr<Counts> held,
                           std::uint64_t Counts::* field, std::uint64_t amount) {
  (*held).*field += amount;
  T* raw = object.get();
  return std::shared_ptr<T>(
      raw, [object = std::move(object), held = std::move(held), field, amount](T* /*raw*/) mutable {
        object.reset();
        (*held).*field -= amount;
      });
}

}  // namespace

std::shared_ptr<Resources::Held> Resources::held(std::string_view owner) {
  auto found = held_.find(owner);
  if (found == held_.end())
    found = held_.emplace(std::string(owner), std::make_shared<Held>()).first;
  return found->second;
}

std::expected<void, std::string> Resources::check_image_room(std::string_view owner,
                                                             std::uint64_t bytes) const {
  const auto found = held_.find(owner);
  const std::uint64_t taken = found == held_.end() ? 0 : found->second->image_bytes;
  if (taken + bytes > kMaxImageBytes) {
    return std::unexpected("the page's images would take more than 256 MiB; close some first");
  }
  return {};
}

std::expected<Resources::Object, std::string> Resources::counted(std::string_view owner,
                                                                 Object object) {
  if (auto* image = std::get_if<std::shared_ptr<Image>>(&object)) {
    const std::uint64_t bytes = (*image)->rgba.size();
    if (auto room = check_image_room(owner, bytes); !room) return std::unexpected(room.error());
    return charged(std::move(*image), held(owner), &Held::image_bytes, bytes);
  }
  if (auto* item = std::get_if<std::shared_ptr<MenuItem>>(&object)) {
    auto page = held(owner);
    if (page->menu_items >= kMaxMenuItemsHeld) {
      return std::unexpected("the page's menus already hold " + std::to_string(kMaxMenuItemsHeld) +
                             " items, the most a page may have; close some first");
    }
    return charged(std::move(*item), std::move(page), &Held::menu_items, 1);
  }
  return object;
}

Resources::Rid Resources::enter(std::string_view owner, Object object) {
  const Rid rid = next_rid_++;
  entries_.emplace(rid, Entry{.owner = std::string(owner), .object = std::move(object)});
  return rid;
}

std::expected<void, std::string> Resources::check_id_room(std::string_view owner) const {
  if (count(owner) >= kMaxResources) {
    return std::unexpected("the page already holds " + std::to_string(kMaxResources) +
                           " resources; close some with resources.close first");
  }
  return {};
}

std::expected<Resources::Rid, std::string> Resources::add(std::string_view owner, Object object) {
  if (auto room = check_id_room(owner); !room) return std::unexpected(std::move(room.error()));
  auto charged_object = counted(owner, std::move(object));
  if (!charged_object) return std::unexpected(std::move(charged_object.error()));
  return enter(owner, std::move(*charged_object));
}

std::expected<Resources::Rid, std::string> Resources::id_of(std::string_view owner,
                                                            const std::shared_ptr<MenuItem>& item) {
  for (const auto& [rid, entry] : entries_) {
    const auto* held = std::get_if<std::shared_ptr<MenuItem>>(&entry.object);
    if (entry.owner == owner && held != nullptr && *held == item) return rid;
  }
  if (auto room = check_id_room(owner); !room) return std::unexpected(std::move(room.error()));
  return enter(owner, item);
}

std::expected<const Resources::Object*, std::string> Resources::find(std::string_view owner,
                                                                     Rid rid) const {
  const auto entry = entries_.find(rid);
  if (entry == entries_.end() || entry->second.owner != owner) {
    return std::unexpected("there is no resource with id " + std::to_string(rid) +
                           " (never handed out, or closed)");
  }
  return &entry->second.object;
}

std::string Resources::wrong_kind(Rid rid) {
  return "resource " + std::to_string(rid) + " is not of the kind this operation takes";
}

std::expected<void, std::string> Resources::close(std::string_view owner, Rid rid) {
  if (auto found = find(owner, rid); !found) return std::unexpected(std::move(found.error()));
  // Taken out first: a tray's native icon may call back into the table as it goes.
  auto entry = entries_.extract(rid);
  return {};
}

std::shared_ptr<MenuItem> Resources::set_menu(std::string_view owner, MenuRole role,
                                              std::shared_ptr<MenuItem> menu) {
  auto& slot = role_menus_[{std::string(owner), role}];
  return std::exchange(slot, std::move(menu));
}

void Resources::forget(std::string_view owner) {
  std::erase_if(role_menus_, [&](const auto& entry) { return entry.first.first == owner; });
  std::vector<Entry> gone;
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    if (entry->second.owner == owner) {
      gone.push_back(std::move(entry->second));
      entry = entries_.erase(entry);
    } else {
      ++entry;
    }
  }
}

void Resources::clear() {
  role_menus_.clear();
  auto gone = std::move(entries_);
  entries_.clear();
}

std::optional<Resources::Rid> Resources::tray_rid(std::string_view owner,
                                                  std::string_view id) const {
  for (const auto& [rid, entry] : entries_) {
    const auto* tray = std::get_if<std::shared_ptr<Tray>>(&entry.object);
    if (entry.owner == owner && tray != nullptr && (*tray)->id == id) return rid;
  }
  return std::nullopt;
}

void Resources::menu_changed(const MenuItem& item) {
  for (const auto& [rid, entry] : entries_) {
    const auto* tray = std::get_if<std::shared_ptr<Tray>>(&entry.object);
    if (tray == nullptr || !(*tray)->native || !(*tray)->menu) continue;
    const MenuItem& shown = *(*tray)->menu;
    if (&shown == &item || menu_holds(shown, item)) (*tray)->native->menu_changed(item);
  }
}

void Resources::activated(const std::shared_ptr<MenuItem>& item) {
  if (item->kind == ItemKind::predefined) {
    if (native_ui_ != nullptr) native_ui_->perform(item->predefined);
    return;
  }
  if (item->kind == ItemKind::check) {
    item->checked = !item->checked;
    menu_changed(*item);
  }
  events_.emit_to(item->owner, kMenuEvent, Json{{"id", item->id}});
}

void Resources::tray_event(const Tray& tray, Json payload) {
  payload["id"] = tray.id;
  events_.emit_to(tray.owner, kTrayEvent, payload);
}

}  // namespace shell
