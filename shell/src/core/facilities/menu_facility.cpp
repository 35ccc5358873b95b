/*
 * Builds menus from MenuItem objects held as resources under the calling window's label and
 * exposes them to the page by resource id. Items are shared pointers, so the same item can be held
 * by the page and sit inside menus at once. Each operation first resolves its ids through item_arg
 * or items_arg, which also check the item's kind and refuse cycles. Changes to menu structure or
 * item properties then call menus_changed. Showing a menu goes through NativeUi, and assigning the
 * app or window menu goes through Resources::set_menu.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>

#include "shell/arguments.hpp"
#include "shell/facilities.hpp"
#include "shell/native_ui.hpp"
#include "shell/resources.hpp"

namespace shell::facilities {

namespace {

using ItemPtr = std::shared_ptr<MenuItem>;

// Pairs each ItemKind with the name the page uses for it, in both directions: make_item reads the
// kind from the name, and describe writes the name for the kind.
struct KindName {
  ItemKind kind;
  std::string_view name;
};
constexpr std::array kKindNames = {KindName{.kind = ItemKind::menu, .name = "Menu"},
                                   KindName{.kind = ItemKind::submenu, .name = "Submenu"},
                                   KindName{.kind = ItemKind::normal, .name = "MenuItem"},
                                   KindName{.kind = ItemKind::check, .name = "Check"},
                                   KindName{.kind = ItemKind::icon, .name = "Icon"},
                                   KindName{.kind = ItemKind::predefined, .name = "Predefined"}};

// A predefined item's name as the page writes it, and the text it gets when no "text" is given.
// Separator has empty text.
struct PredefinedName {
  Predefined item;
  std::string_view name;
  std::string_view text;
};
constexpr std::array kPredefinedNames = {
    PredefinedName{.item = Predefined::separator, .name = "Separator", .text = ""},
    PredefinedName{.item = Predefined::copy, .name = "Copy", .text = "Copy"},
    PredefinedName{.item = Predefined::cut, .name = "Cut", .text = "Cut"},
    PredefinedName{.item = Predefined::paste, .name = "Paste", .text = "Paste"},
    PredefinedName{.item = Predefined::select_all, .name = "SelectAll", .text = "Select All"},
    PredefinedName{.item = Predefined::undo, .name = "Undo", .text = "Undo"},
    PredefinedName{.item = Predefined::redo, .name = "Redo", .text = "Redo"},
    PredefinedName{.item = Predefined::show_all, .name = "ShowAll", .text = "Show All"},
    PredefinedName{.item = Predefined::quit, .name = "Quit", .text = "Quit"}};

// The found entry is dereferenced without a check, so kind must be one of the kinds listed in
// kKindNames.
std::string_view kind_name(ItemKind kind) {
  return std::ranges::find(kKindNames, kind, &KindName::kind)->name;
}

// Joins the names for error messages, for example "Menu, Submenu, MenuItem, Check, Icon,
// Predefined".
std::string names_of(const auto& table) {
  std::string out;
  for (const auto& entry : table) out += (out.empty() ? "" : ", ") + std::string(entry.name);
  return out;
}

// The kinds each operation accepts. kAnyItem leaves out menu, because a menu can go into another
// menu only as a submenu. kEnableable also leaves out predefined, and kKeyed leaves out submenus.
constexpr std::array kContainers = {ItemKind::menu, ItemKind::submenu};
constexpr std::array kMenuOnly = {ItemKind::menu};
constexpr std::array kCheckOnly = {ItemKind::check};
constexpr std::array kIconOnly = {ItemKind::icon};
constexpr std::array kAnyItem = {ItemKind::submenu, ItemKind::normal, ItemKind::check,
                                 ItemKind::icon, ItemKind::predefined};
constexpr std::array kEnableable = {ItemKind::submenu, ItemKind::normal, ItemKind::check,
                                    ItemKind::icon};
constexpr std::array kKeyed = {ItemKind::normal, ItemKind::check, ItemKind::icon};

// Every resource lookup and every new item uses the calling window's label as its owner.
std::string_view owner(FacilityContext& context) {
  return context.window.label();
}

// The item the page holds under the id in `key`, of one of `kinds`.
std::expected<ItemPtr, std::string> item_arg(const Arguments& args, FacilityContext& context,
                                             std::string_view key,
                                             std::span<const ItemKind> kinds) {
  // Three failures are possible: no usable id under key, no MenuItem under that id for this owner,
  // or an item of a kind outside kinds. The last two are reported against key.
  auto rid = args.id(key);
  if (!rid) return std::unexpected(std::move(rid.error()));
  auto item = context.resources.get<MenuItem>(owner(context), *rid);
  if (!item) return std::unexpected(args.invalid(key, item.error()));
  if (std::ranges::find(kinds, (*item)->kind) == kinds.end()) {
    return std::unexpected(
        args.invalid(key, "a " + std::string(kind_name((*item)->kind)) + " has no such property"));
  }
  return item;
}

std::expected<ItemPtr, std::string> container_arg(const Arguments& args, FacilityContext& context) {
  return item_arg(args, context, "rid", kContainers);
}

// A depth-first search by pointer identity that descends only into children that hold items. It
// answers whether item lies anywhere below menu.
bool holds(const MenuItem& menu, const MenuItem& item) {
  return std::ranges::any_of(menu.items, [&](const ItemPtr& child) {
    return child.get() == &item || (child->holds_items() && holds(*child, item));
  });
}

// The items named in `items`, each fit to go into `menu`.
std::expected<std::vector<ItemPtr>, std::string> items_arg(const Arguments& args,
                                                           FacilityContext& context,
                                                           const MenuItem& menu) {
  // Every entry must be an unsigned number. A single bad entry refuses the whole list, and items
  // gathered so far are dropped.
  auto value = args.value("items");
  if (!value) return std::unexpected(std::move(value.error()));
  if (!value->is_array()) {
    return std::unexpected(args.invalid("items", "expected a sequence of resource ids"));
  }
  std::vector<ItemPtr> out;
  for (const auto& entry : *value) {
    if (!entry.is_number_unsigned()) {
      return std::unexpected(args.invalid("items", "expected a sequence of resource ids"));
    }
    auto item = context.resources.get<MenuItem>(owner(context), entry.get<std::uint64_t>());
    if (!item) return std::unexpected(args.invalid("items", item.error()));
    if ((*item)->kind == ItemKind::menu) {
      return std::unexpected(args.invalid("items", "a menu goes into another menu as a submenu"));
    }
    // An item that is the menu itself, or that already contains the menu, would form a cycle.
    // Example: if submenu A holds B, inserting A into B is refused.
    if (item->get() == &menu || ((*item)->holds_items() && holds(**item, menu))) {
      return std::unexpected(args.invalid("items", "a submenu cannot be put inside itself"));
    }
    out.push_back(std::move(*item));
  }
  return out;
}

// How the page sees an item: {"rid", "id", "kind"}.
std::expected<Json, std::string> describe(FacilityContext& context, const ItemPtr& item) {
  // The rid is found from the item pointer, so an item that Resources cannot map back for this
  // owner rejects the describe.
  auto rid = context.resources.id_of(owner(context), item);
  if (!rid) return std::unexpected(std::move(rid.error()));
  return Json{{"rid", *rid}, {"id", item->id}, {"kind", kind_name(item->kind)}};
}

void answer_item(Invoke& call, FacilityContext& context, const ItemPtr& item) {
  // A null item answers null. menu.get uses this when no child matches, and role_menu when
  // set_menu returns null.
  if (!item) return call.reply.resolve(Json(nullptr));
  auto described = describe(context, item);
  if (!described) return call.reply.reject(described.error());
  call.reply.resolve(*described);
}

std::expected<ItemPtr, std::string> make_item(const Arguments& args, FacilityContext& context) {
  auto kind_text = args.text("kind");
  if (!kind_text) return std::unexpected(std::move(kind_text.error()));
  // The kind must be spelled exactly as in kKindNames, for example "MenuItem" or "Check".
  const auto kind = std::ranges::find(kKindNames, *kind_text, &KindName::name);
  if (kind == kKindNames.end()) {
    return std::unexpected(args.invalid("kind", "expected one of " + names_of(kKindNames)));
  }
  auto item = std::make_shared<MenuItem>();
  item->owner = std::string(owner(context));
  item->kind = kind->kind;

  // Only Predefined needs "item". Its table text becomes the default label, so
  // {"kind":"Predefined","item":"SelectAll"} gets "Select All" unless "text" is also given.
  if (item->kind == ItemKind::predefined) {
    auto name = args.text("item");
    if (!name) return std::unexpected(std::move(name.error()));
    const auto predefined = std::ranges::find(kPredefinedNames, *name, &PredefinedName::name);
    if (predefined == kPredefinedNames.end()) {
      return std::unexpected(args.invalid("item", "expected one of " + names_of(kPredefinedNames)));
    }
    item->predefined = predefined->item;
    item->text = predefined->text;
  }
  // The remaining fields are optional and are accepted for any kind. "enabled" defaults to true
  // and "checked" to false.
  auto id = args.optional_text("id");
  if (!id) return std::unexpected(std::move(id.error()));
  if (*id) item->id = std::move(**id);
  auto text = args.optional_text("text");
  if (!text) return std::unexpected(std::move(text.error()));
  if (*text) item->text = std::move(**text);
  auto enabled = args.optional_flag("enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  item->enabled = enabled->value_or(true);
  auto checked = args.optional_flag("checked");
  if (!checked) return std::unexpected(std::move(checked.error()));
  item->checked = checked->value_or(false);
  auto accelerator = args.optional_text("accelerator");
  if (!accelerator) return std::unexpected(std::move(accelerator.error()));
  // A malformed accelerator fails the whole creation, with the parser's message tied to
  // "accelerator".
  if (*accelerator) {
    auto parsed = parse_accelerator(**accelerator);
    if (!parsed) return std::unexpected(args.invalid("accelerator", parsed.error()));
    item->accelerator = std::move(*parsed);
  }
  auto icon = args.optional_id("icon");
  if (!icon) return std::unexpected(std::move(icon.error()));
  if (*icon) {
    // The icon is stored as the image resource itself, shared with the page's handle.
    auto image = context.resources.get<Image>(owner(context), **icon);
    if (!image) return std::unexpected(args.invalid("icon", image.error()));
    item->icon = std::move(*image);
  }
  // Only item kinds that hold items read "items", and an absent or null value leaves them empty.
  // The new item is in no menu yet, so items_arg's cycle check here only refuses menus.
  if (item->holds_items()) {
    if (auto present = args.value("items"); present && !present->is_null()) {
      auto items = items_arg(args, context, *item);
      if (!items) return std::unexpected(std::move(items.error()));
      item->items = std::move(*items);
    }
  }
  return item;
}

void answer_new(Invoke& call, FacilityContext& context, const ItemPtr& item) {
  // The item is registered before its id is defaulted, because the default is the rid in decimal.
  // Example: rid 7 with no id answers [7, "7"].
  auto rid = context.resources.add(owner(context), item);
  if (!rid) return call.reply.reject(rid.error());
  if (item->id.empty()) item->id = std::to_string(*rid);
  call.reply.resolve(Json::array({*rid, item->id}));
}

void menu_new(Invoke& call, FacilityContext& context) {
  auto item = make_item(arguments(call), context);
  if (!item) return call.reply.reject(item.error());
  answer_new(call, context, *item);
}

// A menu bar's usual start: the application's own submenu and the edit commands.
void menu_create_default(Invoke& call, FacilityContext& context) {
  // make builds items without registering them as resources. Only the top menu is registered, by
  // answer_new at the end. Non-predefined items get the value-initialized Predefined.
  const auto make = [&](ItemKind kind, std::string text, Predefined predefined = {}) {
    auto item = std::make_shared<MenuItem>();
    item->owner = std::string(owner(context));
    item->kind = kind;
    item->predefined = predefined;
    item->text = std::move(text);
    return item;
  };
  const auto predefined = [&](Predefined which) {
    const auto entry = std::ranges::find(kPredefinedNames, which, &PredefinedName::item);
    return make(ItemKind::predefined, std::string(entry->text), which);
  };
  // The application submenu is titled with the configured product name.
  auto app = make(ItemKind::submenu, context.config.identity.product_name);
  app->items = {predefined(Predefined::show_all), predefined(Predefined::separator),
                predefined(Predefined::quit)};
  auto edit = make(ItemKind::submenu, "Edit");
  edit->items = {predefined(Predefined::undo),      predefined(Predefined::redo),
                 predefined(Predefined::separator), predefined(Predefined::cut),
                 predefined(Predefined::copy),      predefined(Predefined::paste),
                 predefined(Predefined::select_all)};
  auto menu = make(ItemKind::menu, "");
  menu->items = {app, edit};
  answer_new(call, context, menu);
}

// Puts the named items into the menu at the place `where` picks.
OperationBody insertion(
    std::function<std::expected<std::size_t, std::string>(const Arguments&, const MenuItem&)>
        where) {
  // The container, the items and the position are all checked before the insert, so a rejected
  // call leaves the menu unchanged. The items go in as one block and keep their order.
  return [where = std::move(where)](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto menu = container_arg(args, context);
    if (!menu) return call.reply.reject(menu.error());
    auto items = items_arg(args, context, **menu);
    if (!items) return call.reply.reject(items.error());
    auto at = where(args, **menu);
    if (!at) return call.reply.reject(at.error());
    auto& children = (*menu)->items;
    // at comes from where. append gives size(), prepend gives 0, and insert's position_arg allows
    // at most size(), so the iterator stays in range.
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(*at), items->begin(),
                    items->end());
    context.resources.menus_changed();
    call.reply.resolve(Json(nullptr));
  };
}

// A place among the menu's items, from before the first to after the last.
std::expected<std::size_t, std::string> position_arg(const Arguments& args, const MenuItem& menu) {
  auto position = args.id("position");
  if (!position) return std::unexpected(std::move(position.error()));
  // Equal to the item count means after the last one. Example: with 3 items, 0 to 3 are accepted
  // and 4 is refused.
  if (*position > menu.items.size()) {
    return std::unexpected(
        args.invalid("position", "the menu has " + std::to_string(menu.items.size()) + " items"));
  }
  return *position;
}

void menu_remove(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto menu = container_arg(args, context);
  if (!menu) return call.reply.reject(menu.error());
  auto item = item_arg(args, context, "item", kAnyItem);
  if (!item) return call.reply.reject(item.error());
  auto& children = (*menu)->items;
  // Matched by pointer, among direct children only. Only the first occurrence is removed.
  const auto found = std::ranges::find(children, *item);
  if (found == children.end()) {
    return call.reply.reject(args.invalid("item", "the item is not in this menu"));
  }
  children.erase(found);
  context.resources.menus_changed();
  call.reply.resolve(Json(nullptr));
}

void menu_remove_at(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto menu = container_arg(args, context);
  if (!menu) return call.reply.reject(menu.error());
  auto position = args.id("position");
  if (!position) return call.reply.reject(position.error());
  auto& children = (*menu)->items;
  // A position past the end is not an error and answers null.
  if (*position >= children.size()) return call.reply.resolve(Json(nullptr));
  // The shared pointer is copied before erase, so the item outlives its removal and can be
  // described in the reply.
  ItemPtr removed = children[*position];
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(*position));
  context.resources.menus_changed();
  answer_item(call, context, removed);
}

void menu_items(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto menu = container_arg(args, context);
  if (!menu) return call.reply.reject(menu.error());
  Json out = Json::array();
  // Only direct children, in order. If any child cannot be described, the whole call is rejected.
  for (const auto& item : (*menu)->items) {
    auto described = describe(context, item);
    if (!described) return call.reply.reject(described.error());
    out.push_back(std::move(*described));
  }
  call.reply.resolve(out);
}

void menu_get(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto menu = container_arg(args, context);
  if (!menu) return call.reply.reject(menu.error());
  auto id = args.text("id");
  if (!id) return call.reply.reject(id.error());
  const auto& children = (*menu)->items;
  // The first direct child whose id equals the given text. Nested submenus are not searched.
  const auto found = std::ranges::find(children, *id, [](const ItemPtr& item) { return item->id; });
  answer_item(call, context, found == children.end() ? nullptr : *found);
}

void menu_popup(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto menu = container_arg(args, context);
  if (!menu) return call.reply.reject(menu.error());
  auto at = args.value("at");
  if (!at) return call.reply.reject(at.error());
  // A null "at" leaves point empty. Any other value must be an object with numeric x and y.
  std::optional<Point> point;
  if (!at->is_null()) {
    // Within what a screen coordinate can be; anything else is no place on a screen.
    constexpr double kLimit = 1 << 24;
    const auto coordinate = [&](const char* key) -> std::optional<int> {
      const auto found = at->find(key);
      if (found == at->end() || !found->is_number()) return std::nullopt;
      const double value = found->get<double>();
      // The test is written as a negated conjunction, so NaN also fails. A kept value is truncated
      // toward zero by the cast: 10.7 becomes 10 and -3.9 becomes -3.
      if (!(value > -kLimit && value < kLimit)) return std::nullopt;
      return static_cast<int>(value);
    };
    const auto x = at->is_object() ? coordinate("x") : std::nullopt;
    const auto y = at->is_object() ? coordinate("y") : std::nullopt;
    if (!x || !y) {
      return call.reply.reject(args.invalid("at", "expected {x, y} in the window's content area"));
    }
    point = Point{.x = *x, .y = *y};
  }
  NativeUi* native_ui = context.resources.native_ui();
  // Without a NativeUi from Resources, there is nothing to show the menu on, and the call is
  // rejected.
  if (native_ui == nullptr) return call.reply.reject("no desktop is running to show the menu on");
  if (auto shown = native_ui->popup(*menu, point); !shown) return call.reply.reject(shown.error());
  call.reply.resolve(Json(nullptr));
}

OperationBody role_menu(Resources::MenuRole role) {
  return [role](Invoke& call, FacilityContext& context) {
    // Only a Menu item can take a role. The reply describes whatever set_menu returns, or is null
    // when it returns none.
    auto menu = item_arg(arguments(call), context, "rid", kMenuOnly);
    if (!menu) return call.reply.reject(menu.error());
    answer_item(call, context, context.resources.set_menu(owner(context), role, *menu));
  };
}

OperationBody macos_only(std::string operation) {
  // Registers names that always reject with the operation's name.
  return [operation = std::move(operation)](Invoke& call, FacilityContext&) {
    call.reply.reject(operation + " exists only on macOS");
  };
}

// A read of one property of an item.
OperationBody property_read(std::span<const ItemKind> kinds, Json (*read)(const MenuItem&)) {
  // Only reads, so menus_changed is not called.
  return [kinds, read](Invoke& call, FacilityContext& context) {
    auto item = item_arg(arguments(call), context, "rid", kinds);
    if (!item) return call.reply.reject(item.error());
    call.reply.resolve(read(**item));
  };
}

// A change of one property of an item, made by `apply`.
OperationBody property_write(
    std::span<const ItemKind> kinds,
    std::function<std::expected<void, std::string>(const Arguments&, FacilityContext&, MenuItem&)>
        apply) {
  // A failed apply rejects before menus_changed, so listeners for menu changes are told only of
  // changes that were made.
  return [kinds, apply = std::move(apply)](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto item = item_arg(args, context, "rid", kinds);
    if (!item) return call.reply.reject(item.error());
    if (auto applied = apply(args, context, **item); !applied) {
      return call.reply.reject(applied.error());
    }
    context.resources.menus_changed();
    call.reply.resolve(Json(nullptr));
  };
}

}  // namespace

Facility menu() {
  Facility facility = known("menu", {"new",
                                     "create_default",
                                     "append",
                                     "prepend",
                                     "insert",
                                     "remove",
                                     "remove_at",
                                     "items",
                                     "get",
                                     "popup",
                                     "set_as_app_menu",
                                     "set_as_window_menu",
                                     "text",
                                     "set_text",
                                     "is_enabled",
                                     "set_enabled",
                                     "set_accelerator",
                                     "is_checked",
                                     "set_checked",
                                     "set_icon",
                                     "set_as_windows_menu_for_nsapp",
                                     "set_as_help_menu_for_nsapp"});
  // Each body is attached to a name listed just above. A name missing from that list would make
  // offer throw.
  offer(facility, "menu.new", menu_new);
  offer(facility, "menu.create_default", menu_create_default);
  offer(facility, "menu.append",
        insertion([](const Arguments&, const MenuItem& menu)
                      -> std::expected<std::size_t, std::string> { return menu.items.size(); }));
  offer(facility, "menu.prepend",
        insertion([](const Arguments&, const MenuItem&) -> std::expected<std::size_t, std::string> {
          return 0;
        }));
  offer(facility, "menu.insert", insertion([](const Arguments& args, const MenuItem& menu) {
          return position_arg(args, menu);
        }));
  offer(facility, "menu.remove", menu_remove);
  offer(facility, "menu.remove_at", menu_remove_at);
  offer(facility, "menu.items", menu_items);
  offer(facility, "menu.get", menu_get);
  offer(facility, "menu.popup", menu_popup);
  offer(facility, "menu.set_as_app_menu", role_menu(Resources::MenuRole::app));
  // The window-menu role is wrapped by for_calling_window. The app-menu role is not.
  offer(facility, "menu.set_as_window_menu",
        for_calling_window(role_menu(Resources::MenuRole::window)));
  offer(facility, "menu.set_as_windows_menu_for_nsapp",
        macos_only("menu.set_as_windows_menu_for_nsapp"));
  offer(facility, "menu.set_as_help_menu_for_nsapp", macos_only("menu.set_as_help_menu_for_nsapp"));

  // Text is readable and writable on every kind except Menu, predefined items included.
  offer(facility, "menu.text",
        property_read(kAnyItem, [](const MenuItem& item) { return Json(item.text); }));
  offer(facility, "menu.is_enabled",
        property_read(kEnableable, [](const MenuItem& item) { return Json(item.enabled); }));
  offer(facility, "menu.is_checked",
        property_read(kCheckOnly, [](const MenuItem& item) { return Json(item.checked); }));
  offer(facility, "menu.set_text",
        property_write(kAnyItem,
                       [](const Arguments& args, FacilityContext&,
                          MenuItem& item) -> std::expected<void, std::string> {
                         auto text = args.text("text");
                         if (!text) return std::unexpected(std::move(text.error()));
                         item.text = std::move(*text);
                         return {};
                       }));
  offer(facility, "menu.set_enabled",
        property_write(kEnableable,
                       [](const Arguments& args, FacilityContext&,
                          MenuItem& item) -> std::expected<void, std::string> {
                         auto enabled = args.flag("enabled");
                         if (!enabled) return std::unexpected(std::move(enabled.error()));
                         item.enabled = *enabled;
                         return {};
                       }));
  offer(facility, "menu.set_checked",
        property_write(kCheckOnly,
                       [](const Arguments& args, FacilityContext&,
                          MenuItem& item) -> std::expected<void, std::string> {
                         auto checked = args.flag("checked");
                         if (!checked) return std::unexpected(std::move(checked.error()));
                         item.checked = *checked;
                         return {};
                       }));
  offer(facility, "menu.set_accelerator",
        property_write(kKeyed,
                       [](const Arguments& args, FacilityContext&,
                          MenuItem& item) -> std::expected<void, std::string> {
                         // An absent accelerator clears the item's accelerator instead of failing.
                         auto text = args.optional_text("accelerator");
                         if (!text) return std::unexpected(std::move(text.error()));
                         if (!*text) {
                           item.accelerator.reset();
                           return {};
                         }
                         auto parsed = parse_accelerator(**text);
                         if (!parsed)
                           return std::unexpected(args.invalid("accelerator", parsed.error()));
                         item.accelerator = std::move(*parsed);
                         return {};
                       }));
  offer(facility, "menu.set_icon",
        property_write(kIconOnly,
                       [](const Arguments& args, FacilityContext& context,
                          MenuItem& item) -> std::expected<void, std::string> {
                         // An absent icon clears the item's icon. Otherwise the id must name an
                         // Image held by this window.
                         auto rid = args.optional_id("icon");
                         if (!rid) return std::unexpected(std::move(rid.error()));
                         if (!*rid) {
                           item.icon.reset();
                           return {};
                         }
                         auto image = context.resources.get<Image>(owner(context), **rid);
                         if (!image) return std::unexpected(args.invalid("icon", image.error()));
                         item.icon = std::move(*image);
                         return {};
                       }));
  return facility;
}

}  // namespace shell::facilities
