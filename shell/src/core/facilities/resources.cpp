/*
 * Holds the objects pages receive by numeric id, each tagged with the owner that made it, and
 * checks per-owner limits on count and image memory. Lookups and closes compare the owner, so one
 * page cannot reach another's ids. It also keeps each owner's menu per role, and turns menu
 * activations and tray events into events for the owning page. Entries are taken out of the tables
 * before they are destroyed, because destroying a tray's native icon may call back in.
 */
#include "shell/resources.hpp"

#include <algorithm>

#include "shell/native_ui.hpp"

namespace shell {

// Runs clear so the same removal order holds at shutdown.
Resources::~Resources() {
  clear();
}

// Linear in the number of entries across all owners.
std::size_t Resources::count(std::string_view owner) const {
  return static_cast<std::size_t>(std::ranges::count(
      entries_, owner, [](const auto& entry) { return std::string_view(entry.second.owner); }));
}

std::size_t Resources::image_bytes(std::string_view owner) const {
  std::size_t total = 0;
  for (const auto& [rid, entry] : entries_) {
    if (entry.owner != owner) continue;
    if (const auto* image = std::get_if<std::shared_ptr<Image>>(&entry.object)) {
      total += (*image)->rgba.size();
    }
  }
  return total;
}

// Both limits are checked before a rid is taken, so a refused add leaves the table and next_rid_
// unchanged. Ids only increase here, so a closed id is not handed out again.
std::expected<Resources::Rid, std::string> Resources::add(std::string_view owner, Object object) {
  if (count(owner) >= kMaxResources) {
    return std::unexpected("the page already holds " + std::to_string(kMaxResources) +
                           " resources; close some with resources.close first");
  }
  if (const auto* image = std::get_if<std::shared_ptr<Image>>(&object)) {
    if (image_bytes(owner) + (*image)->rgba.size() > kMaxImageBytes) {
      return std::unexpected("the page's images would take more than 256 MiB; close some first");
    }
  }
  const Rid rid = next_rid_++;
  entries_.emplace(rid, Entry{.owner = std::string(owner), .object = std::move(object)});
  return rid;
}

// Gives the same id for the same item and owner, adding it on first sight; that add can still fail
// on the limits.
std::expected<Resources::Rid, std::string> Resources::id_of(std::string_view owner,
                                                            const std::shared_ptr<MenuItem>& item) {
  for (const auto& [rid, entry] : entries_) {
    const auto* held = std::get_if<std::shared_ptr<MenuItem>>(&entry.object);
    if (entry.owner == owner && held != nullptr && *held == item) return rid;
  }
  return add(owner, item);
}

// An id held by another owner gets the same answer as one never handed out.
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

// The extracted node is destroyed only on return, after the table no longer holds it.
std::expected<void, std::string> Resources::close(std::string_view owner, Rid rid) {
  if (auto found = find(owner, rid); !found) return std::unexpected(std::move(found.error()));
  // Taken out first: a tray's native icon may call back into the table as it goes.
  auto entry = entries_.extract(rid);
  return {};
}

// Returns the menu the slot held before, null for a new slot; passing null empties the slot.
std::shared_ptr<MenuItem> Resources::set_menu(std::string_view owner, MenuRole role,
                                              std::shared_ptr<MenuItem> menu) {
  auto& slot = role_menus_[{std::string(owner), role}];
  return std::exchange(slot, std::move(menu));
}

// The owner's entries are gathered into gone and destroyed only when the function returns, after
// the loop, so callbacks from their destruction meet a consistent table.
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

// Searches only this owner's trays and returns the first with a matching id.
std::optional<Resources::Rid> Resources::tray_rid(std::string_view owner,
                                                  std::string_view id) const {
  for (const auto& [rid, entry] : entries_) {
    const auto* tray = std::get_if<std::shared_ptr<Tray>>(&entry.object);
    if (entry.owner == owner && tray != nullptr && (*tray)->id == id) return rid;
  }
  return std::nullopt;
}

// Refreshes the native menus of trays of every owner, since a shared menu item can appear under
// any of them.
void Resources::menus_changed() {
  for (const auto& [rid, entry] : entries_) {
    const auto* tray = std::get_if<std::shared_ptr<Tray>>(&entry.object);
    if (tray != nullptr && (*tray)->native) (*tray)->native->refresh_menu();
  }
}

// Predefined items only run their native action and send no event, and nothing happens for them
// without a native UI. A check item flips before its event goes out, so the page sees the new
// state.
void Resources::activated(const std::shared_ptr<MenuItem>& item) {
  if (item->kind == ItemKind::predefined) {
    if (native_ui_ != nullptr) native_ui_->perform(item->predefined);
    return;
  }
  if (item->kind == ItemKind::check) {
    item->checked = !item->checked;
    menus_changed();
  }
  events_.emit_to(item->owner, kMenuEvent, Json{{"id", item->id}});
}

// Sets "id" to the tray's id, replacing any value the payload already held under that key.
void Resources::tray_event(const Tray& tray, Json payload) {
  payload["id"] = tray.id;
  events_.emit_to(tray.owner, kTrayEvent, payload);
}

}  // namespace shell
