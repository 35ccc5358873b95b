/*
 * Serves a tray icon's menu as a com.canonical.dbusmenu object through `object_`. `show` stores
 * the model and `lay_out` walks it with `shown_entries`, giving every shown item a fresh id in
 * `entries_` (id 0 is the root) and recording where each item appears in `shown_at_`. `changed`
 * turns a model change into either a new layout or an `ItemsPropertiesUpdated` signal. The method
 * handlers only read `entries_` and build their answers through `properties` and `layout`. Click
 * events are answered first, and only then passed to `ItemActivation`, in case the click removes
 * the menu.
 */
#include "tray_menu.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "shell/menu_activation.hpp"
#include "shell/menu_shape.hpp"
#include "tray_bus.hpp"

namespace shell::gtk {

namespace {

// Every menu icon is scaled to exactly this many pixels on each side, whatever the picture's own
// proportions.
constexpr int kMenuIconSide = 16;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

// The properties an entry may have or lack, so that a change that drops one says so.
constexpr std::array kOptional = {"icon-data", "shortcut"};

// Builds one key combination as an `aas` holding a single `as`: the modifiers in a fixed order,
// then the key. For example, control and shift with key "S" give [["Control", "Shift", "S"]].
GVariantPtr shortcut(const Accelerator& accelerator) {
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  if (accelerator.control) g_variant_builder_add(&keys, "s", "Control");
  if (accelerator.alt) g_variant_builder_add(&keys, "s", "Alt");
  if (accelerator.shift) g_variant_builder_add(&keys, "s", "Shift");
  if (accelerator.super) g_variant_builder_add(&keys, "s", "Super");
  g_variant_builder_add(&keys, "s", accelerator.key.c_str());
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
  return own_variant(g_variant_builder_end(&all));
}

// Ids as an `ai`, or null where they are more than a message to the tray may hold.
GVariantPtr id_array(const std::vector<std::int32_t>& ids) {
  // With the 1 MiB limit, 262,144 ids (exactly 1 MiB of int32s) still pass, while 262,145 ids give
  // null and the caller fails the call.
  if (ids.size() * sizeof(std::int32_t) > kMaxTrayMessage) return {};
  return own_variant(g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(),
                                               sizeof(std::int32_t)));
}

// Sorts the ids and drops repeats, so each id is reported once and in a predictable order. For
// example, {5, 2, 5} becomes {2, 5}.
void sort_unique(std::vector<std::int32_t>& ids) {
  std::ranges::sort(ids);
  const auto [first, last] = std::ranges::unique(ids);
  ids.erase(first, last);
}

constexpr const char* kTooManyIds = "the ids are more than a message to the tray may hold";

// The pixbuf reads `image.rgba` in place and frees nothing, so `image` must outlive it; here both
// end within this call. Null means scaling or PNG encoding failed. Otherwise the buffer's
// ownership moves into the returned bytes.
GBytesPtr small_png(const Image& image) {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                        8, image.width, image.height,
                                                        image.width * 4, nullptr, nullptr));
  GObjectPtr<GdkPixbuf> scaled(
      gdk_pixbuf_scale_simple(pixbuf.get(), kMenuIconSide, kMenuIconSide, GDK_INTERP_BILINEAR));
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!scaled ||
      !gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "png", nullptr, nullptr)) {
    return nullptr;
  }
  return GBytesPtr(g_bytes_new_take(buffer, size));
}

}  // namespace

// The property handler is static and ignores the sender, so every caller reads the same fixed
// menu-wide values.
TrayMenu::TrayMenu(Resources& resources, std::string path)
    : resources_(resources),
      object_(kIntrospection, std::move(path),
              {{"GetLayout", std::bind_front(&TrayMenu::get_layout, this)},
               {"GetGroupProperties", std::bind_front(&TrayMenu::get_group_properties, this)},
               {"GetProperty", std::bind_front(&TrayMenu::get_property, this)},
               {"Event", std::bind_front(&TrayMenu::event, this)},
               {"EventGroup", std::bind_front(&TrayMenu::event_group, this)},
               {"AboutToShow", std::bind_front(&TrayMenu::about_to_show, this)},
               {"AboutToShowGroup", std::bind_front(&TrayMenu::about_to_show_group, this)}},
              [](std::string_view name, std::string_view /*sender*/) { return property(name); }) {}

void TrayMenu::attach(GDBusConnection* bus) {
  object_.attach(bus);
}

void TrayMenu::show(std::shared_ptr<const MenuItem> menu) {
  menu_ = std::move(menu);
  lay_out();
}

// Ids come from `next_id_`, which only grows, so an id a tray still holds from an earlier layout
// now finds no entry instead of naming a different one.
void TrayMenu::lay_out() {
  entries_.clear();
  shown_at_.clear();
  // The root always exists as id 0 with a null item, even with no menu, so `GetLayout` on parent 0
  // always succeeds.
  entries_[0] = Entry{};
  decltype(pngs_) used;
  if (menu_) {
    shown_at_.emplace(menu_.get(), 0);
    std::vector<std::int32_t> ids;
    for (const auto& shown : shown_entries(*menu_)) {
      const std::int32_t id = next_id_++;
      ids.push_back(id);
      // `shown.parent` is a position in the walk, looked up in `ids`, so the walk must yield each
      // parent before its children.
      entries_[shown.parent ? ids[*shown.parent] : 0].children.push_back(id);
      entries_[id] = Entry{.item = shown.item, .children = {}};
      shown_at_.emplace(shown.item.get(), id);
      if (shown.item->icon) {
        // A cached PNG survives only if its picture is still shown; every other one is dropped
        // when `used` replaces `pngs_`. Pictures not yet encoded are encoded later, on demand, by
        // `icon_png`.
        if (auto png = pngs_.extract(shown.item->icon.get())) used.insert(std::move(png));
      }
    }
  }
  pngs_ = std::move(used);
  ++revision_;
  // Parent 0 tells the tray that everything under the root changed, and the new revision lets it
  // tell this layout from the last.
  object_.emit("LayoutUpdated", own_variant(g_variant_new("(ui)", revision_, 0)));
}

// One item can be shown at several ids, so every id it appears at is handled. An item that is not
// shown (no ids) changes nothing.
void TrayMenu::changed(const MenuItem& item) {
  const auto [first, last] = shown_at_.equal_range(&item);
  if (first == last) return;
  // Children are compared by item pointer at each place the item appears. If any place no longer
  // matches `item.items` in count and order, the whole menu is laid out again and no property
  // signal is sent.
  if (item.holds_items()) {
    for (auto at = first; at != last; ++at) {
      const auto& children = entries_[at->second].children;
      const bool same = children.size() == item.items.size() &&
                        std::ranges::equal(children, item.items, {}, [&](std::int32_t child) {
                          return entries_[child].item;
                        });
      if (!same) return lay_out();
    }
  }
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  GVariantBuilder removed;
  g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
  for (auto at = first; at != last; ++at) {
    // The root entry carries only `children-display`, which a field change cannot affect, so it is
    // skipped.
    if (at->second == 0) continue;
    const GVariantPtr props = properties(entries_[at->second]);
    GVariantBuilder gone;
    g_variant_builder_init(&gone, G_VARIANT_TYPE("as"));
    // Each optional property the entry now lacks is listed as removed, so the tray drops a stale
    // icon or shortcut. Names the entry never had are listed as well.
    for (const char* name : kOptional) {
      if (!GVariantPtr(g_variant_lookup_value(props.get(), name, nullptr))) {
        g_variant_builder_add(&gone, "s", name);
      }
    }
    g_variant_builder_add(&updated, "(i@a{sv})", at->second, props.get());
    g_variant_builder_add(&removed, "(ias)", at->second, &gone);
  }
  object_.emit("ItemsPropertiesUpdated",
               own_variant(g_variant_new("(a(ia{sv})a(ias))", &updated, &removed)));
}

// The cache is keyed by raw pointer. The stored shared_ptr keeps the picture alive, so its address
// cannot be reused by another image while the key is cached. A failed encoding is cached as null
// and not retried; null leaves `icon-data` out, because `add` skips null values.
GVariantPtr TrayMenu::icon_png(const std::shared_ptr<const Image>& icon) {
  auto found = pngs_.find(icon.get());
  if (found == pngs_.end()) {
    found = pngs_.emplace(icon.get(), std::make_pair(icon, small_png(*icon))).first;
  }
  const GBytesPtr& png = found->second.second;
  if (!png) return nullptr;
  return own_variant(g_variant_new_from_bytes(G_VARIANT_TYPE("ay"), png.get(), TRUE));
}

// Separators carry only their type, and the root only `children-display`. Every other entry gets
// label, accessible description and enabled state, plus toggle, icon, shortcut and submenu
// properties where the item has them.
GVariantPtr TrayMenu::properties(const Entry& entry) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  const auto add = [&](const char* name, GVariantPtr value) {
    if (value) g_variant_builder_add(&props, "{sv}", name, value.get());
  };
  const auto text = [](const char* value) {
    return own_variant(g_variant_new_string(value));
  };
  const MenuItem* item = entry.item.get();
  if (item == nullptr) {
    add("children-display", text("submenu"));
    return own_variant(g_variant_builder_end(&props));
  }
  if (item->kind == ItemKind::predefined && item->predefined == Predefined::separator) {
    add("type", text("separator"));
    return own_variant(g_variant_builder_end(&props));
  }
  add("label", text(item->text.c_str()));
  // What a screen reader says: without it, libdbusmenu's menus keep naming an entry by the text
  // it was first shown with after its label changes.
  add("accessible-desc", text(item->text.c_str()));
  add("enabled", own_variant(g_variant_new_boolean(item->enabled)));
  if (item->kind == ItemKind::check) {
    add("toggle-type", text("checkmark"));
    add("toggle-state", own_variant(g_variant_new_int32(item->checked ? 1 : 0)));
  }
  if (item->icon) add("icon-data", icon_png(item->icon));
  if (item->accelerator) add("shortcut", shortcut(*item->accelerator));
  if (item->holds_items()) add("children-display", text("submenu"));
  return own_variant(g_variant_builder_end(&props));
}

// Nested no deeper than the entries are, which is at most the menu depth bound.
GVariantPtr TrayMenu::layout(std::int32_t id, int depth) {
  // A depth of -1 never reaches 0 when counted down, so the whole subtree is sent. A depth of 0
  // sends the entry with no children; a depth of 1 sends its children with empty child lists.
  const Entry& entry = entries_[id];
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (const auto child : entry.children) {
      g_variant_builder_add(&children, "v", layout(child, depth - 1).get());
    }
  }
  return own_variant(g_variant_new("(i@a{sv}av)", id, properties(entry).get(), &children));
}

// Unknown ids, the root (null item) and entries that hold a submenu are ignored; only leaf entries
// start an activation.
void TrayMenu::clicked(std::int32_t id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || !found->second.item || found->second.item->holds_items()) return;
  ItemActivation(found->second.item, resources_)();
}

void TrayMenu::get_layout(DBusCall& call) {
  gint32 parent = 0;
  gint32 depth = -1;
  // The requested property names are ignored: each entry is sent with all of its properties.
  g_variant_get(call.parameters(), "(ii@as)", &parent, &depth, nullptr);
  if (!entries_.contains(parent)) return call.fail(G_DBUS_ERROR_INVALID_ARGS, "no such entry");
  GVariantPtr reply =
      own_variant(g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth).get()));
  // The size is checked after the whole reply is built, so a menu that is too large is refused as
  // a whole rather than cut short.
  if (g_variant_get_size(reply.get()) > kMaxTrayMessage) {
    return call.fail(G_DBUS_ERROR_LIMITS_EXCEEDED,
                     "the menu is larger than a message to the tray may be");
  }
  call.reply(std::move(reply));
}

// Known ids keep their first-seen order, and repeats are dropped through `seen`. For example, [3,
// 9, 3, 7] with entries 3 and 7 gives entries [3, 7] and unknown [9].
TrayMenu::NamedIds TrayMenu::named_ids(const DBusCall& call, gsize index) const {
  // The ids are read in place, for as long as `array` holds them.
  const GVariantPtr array(g_variant_get_child_value(call.parameters(), index));
  gsize count = 0;
  const auto* first = static_cast<const std::int32_t*>(
      g_variant_get_fixed_array(array.get(), &count, sizeof(std::int32_t)));
  const std::span ids(first, count);
  NamedIds named;
  std::set<std::int32_t> seen;
  for (const auto id : ids) {
    if (!entries_.contains(id)) {
      named.unknown.push_back(id);
    } else if (seen.insert(id).second) {
      named.entries.push_back(id);
    }
  }
  sort_unique(named.unknown);
  return named;
}

// Only clicks check whether the entry is enabled; any other event on a known id passes. The root
// has no item, so it is never refused for being disabled.
const char* TrayMenu::refusal(std::int32_t id, bool click) const {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return "no such entry";
  const auto& item = found->second.item;
  if (click && item && !item->enabled) return "the entry is disabled";
  return nullptr;
}

// The protocol leaves ids that name no entry out of this answer. What it holds is bounded by
// the entries, and it is given up as soon as it grows past a message to the tray.
void TrayMenu::get_group_properties(DBusCall& call) {
  GVariantBuilder out;
  g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
  std::size_t size = 0;
  for (const auto id : named_ids(call, 0).entries) {
    const GVariantPtr props = properties(entries_.at(id));
    // The running total counts each entry's serialized properties plus 4 bytes for its id,
    // ignoring the array's framing, so it is a bound on the payload rather than the exact message
    // size.
    size += g_variant_get_size(props.get()) + sizeof(id);
    if (size > kMaxTrayMessage) {
      g_variant_builder_clear(&out);
      return call.fail(G_DBUS_ERROR_LIMITS_EXCEEDED,
                       "the entries are more than a message to the tray may hold");
    }
    g_variant_builder_add(&out, "(i@a{sv})", id, props.get());
  }
  call.reply(own_variant(g_variant_new("(a(ia{sv}))", &out)));
}

void TrayMenu::get_property(DBusCall& call) {
  gint32 id = 0;
  const gchar* property = nullptr;
  g_variant_get(call.parameters(), "(i&s)", &id, &property);
  const auto found = entries_.find(id);
  // All of the entry's properties are built and one is looked up, so an unknown id and a property
  // the entry lacks both fail the same way.
  const GVariantPtr value(
      found != entries_.end()
          ? g_variant_lookup_value(properties(found->second).get(), property, nullptr)
          : nullptr);
  if (!value) return call.fail(G_DBUS_ERROR_INVALID_ARGS, "no such property");
  call.reply(own_variant(g_variant_new("(v)", value.get())));
}

void TrayMenu::event(DBusCall& call) {
  gint32 id = 0;
  const gchar* event = nullptr;
  // The event's data and timestamp are skipped.
  g_variant_get(call.parameters(), "(i&s@vu)", &id, &event, nullptr, nullptr);
  const bool click = std::string_view(event) == "clicked";
  if (const char* why = refusal(id, click)) return call.fail(G_DBUS_ERROR_INVALID_ARGS, why);
  // Answered first: what a click sets off may take this menu away.
  call.reply();
  if (click) clicked(id);
}

// Of a group, only the first click that reaches an entry counts: one pick is what a person makes.
void TrayMenu::event_group(DBusCall& call) {
  // Refused events are collected for the reply, while the first accepted click is only remembered.
  // It runs after the reply, for the same reason as in `event`.
  std::optional<std::int32_t> first_click;
  std::vector<std::int32_t> refused;
  const GVariantIterPtr events = call.items(0);
  gint32 id = 0;
  const gchar* event = nullptr;
  while (g_variant_iter_next(events.get(), "(i&svu)", &id, &event, nullptr, nullptr)) {
    const bool click = std::string_view(event) == "clicked";
    if (refusal(id, click) != nullptr) {
      refused.push_back(id);
    } else if (click && !first_click) {
      first_click = id;
    }
  }
  sort_unique(refused);
  const GVariantPtr errors = id_array(refused);
  // If even the error list is too large, nothing is answered with success and no click runs.
  if (!errors) return call.fail(G_DBUS_ERROR_LIMITS_EXCEEDED, kTooManyIds);
  call.reply(own_variant(g_variant_new("(@ai)", errors.get())));
  if (first_click) clicked(*first_click);
}

GVariantPtr TrayMenu::property(std::string_view name) {
  // Reports version 3 of the dbusmenu protocol. Any name not listed here gives null.
  if (name == "Version") return own_variant(g_variant_new_uint32(3));
  if (name == "TextDirection") return own_variant(g_variant_new_string("ltr"));
  if (name == "Status") return own_variant(g_variant_new_string("normal"));
  if (name == "IconThemePath") return own_variant(g_variant_new_strv(nullptr, 0));
  return nullptr;
}

// The entries are always as the model is now: none needs laying out before it shows.
void TrayMenu::about_to_show(DBusCall& call) {
  gint32 id = 0;
  g_variant_get(call.parameters(), "(i)", &id);
  if (!entries_.contains(id)) return call.fail(G_DBUS_ERROR_INVALID_ARGS, "no such entry");
  // Always false: the tray never needs to fetch the layout again because a submenu is about to
  // open.
  call.reply(own_variant(g_variant_new("(b)", FALSE)));
}

void TrayMenu::about_to_show_group(DBusCall& call) {
  const GVariantPtr errors = id_array(named_ids(call, 0).unknown);
  if (!errors) return call.fail(G_DBUS_ERROR_LIMITS_EXCEEDED, kTooManyIds);
  // `updatesNeeded` is always empty; only the ids that name no entry come back, as errors.
  call.reply(own_variant(g_variant_new(
      "(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), errors.get())));
}

}  // namespace shell::gtk
