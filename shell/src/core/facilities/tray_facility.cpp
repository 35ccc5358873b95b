/*
 * Builds the tray facility, through which a page creates, finds, removes and changes tray icons.
 * Each tray is a Tray record added to the resource table under the calling window's label. The
 * page later uses the tray's resource id or its own text id to reach it. tray.new reads every
 * option into a fresh Tray before registering it, then asks the desktop's native UI to show it.
 * Each setter goes through change, which looks the tray up by resource id, applies one edit and
 * refreshes the native icon; icons and menus are themselves resources fetched by id.
 */
#include <filesystem>
#include <functional>

#include "shell/arguments.hpp"
#include "shell/facilities.hpp"
#include "shell/native_ui.hpp"
#include "shell/resources.hpp"

namespace shell::facilities {

namespace {

using Change =
    std::function<std::expected<void, std::string>(const Arguments&, FacilityContext&, Tray&)>;

// Every resource call in this file passes this label as the owner, so trays, images and menus are
// all addressed per window.
std::string_view owner(FacilityContext& context) {
  return context.window.label();
}

// An absent "icon" yields a null image, meaning no icon; a present id is looked up as an Image,
// and a failed lookup is reported against the "icon" argument.
std::expected<std::shared_ptr<const Image>, std::string> icon_arg(const Arguments& args,
                                                                  FacilityContext& context) {
  auto rid = args.optional_id("icon");
  if (!rid) return std::unexpected(std::move(rid.error()));
  if (!*rid) return nullptr;
  auto image = context.resources.get<Image>(owner(context), **rid);
  if (!image) return std::unexpected(args.invalid("icon", image.error()));
  return *image;
}

// Like icon_arg, but the resource must also be a MenuItem of kind menu, so a single item handed in
// as a tray menu is rejected.
std::expected<std::shared_ptr<MenuItem>, std::string> menu_arg(const Arguments& args,
                                                               FacilityContext& context) {
  auto rid = args.optional_id("menu");
  if (!rid) return std::unexpected(std::move(rid.error()));
  if (!*rid) return nullptr;
  auto menu = context.resources.get<MenuItem>(owner(context), **rid);
  if (!menu) return std::unexpected(args.invalid("menu", menu.error()));
  if ((*menu)->kind != ItemKind::menu) {
    return std::unexpected(args.invalid("menu", "a tray icon's menu must be a Menu"));
  }
  return *menu;
}

// Icons reach both desktops as pixels, so no file is ever written there; the folder is only
// checked, so that a page learns at once that it names no folder.
std::expected<std::optional<std::filesystem::path>, std::string> temp_dir_arg(
    const Arguments& args, std::string_view key) {
  // An absent key gives nullopt; a relative path, a missing folder or a plain file fails, and an
  // is_directory error counts as not a folder because the error_code overload then returns false.
  auto text = args.optional_text(key);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::nullopt;
  std::filesystem::path path(**text);
  std::error_code error;
  if (!path.is_absolute() || !std::filesystem::is_directory(path, error)) {
    return std::unexpected(args.invalid(key, "expected the absolute path of an existing folder"));
  }
  return path;
}

std::expected<void, std::string> set_icon(const Arguments& args, FacilityContext& context,
                                          Tray& tray) {
  // An absent icon argument clears the tray's icon, since icon_arg then yields null.
  auto icon = icon_arg(args, context);
  if (!icon) return std::unexpected(std::move(icon.error()));
  tray.icon = std::move(*icon);
  return {};
}

// Reads every option of a new tray icon.
std::expected<void, std::string> read_options(const Arguments& args, FacilityContext& context,
                                              Tray& tray) {
  // Options are read in a fixed order and the first bad one ends the read; the tray may be
  // half-filled then, but tray_new drops it because it is not yet registered.
  if (auto icon = set_icon(args, context, tray); !icon) return icon;
  auto menu = menu_arg(args, context);
  if (!menu) return std::unexpected(std::move(menu.error()));
  tray.menu = std::move(*menu);
  auto tooltip = args.optional_text("tooltip");
  if (!tooltip) return std::unexpected(std::move(tooltip.error()));
  tray.tooltip = std::move(*tooltip);
  auto title = args.optional_text("title");
  if (!title) return std::unexpected(std::move(title.error()));
  tray.title = std::move(*title);
  auto on_left = args.optional_flag("showMenuOnLeftClick");
  if (!on_left) return std::unexpected(std::move(on_left.error()));
  // Showing the menu on left click defaults to true when the flag is absent.
  tray.menu_on_left_click = on_left->value_or(true);
  // The template flag is parsed only so that a value of the wrong type is rejected; its value is
  // not stored.
  if (auto as_template = args.optional_flag("iconAsTemplate"); !as_template) {
    return std::unexpected(std::move(as_template.error()));
  }
  auto temp_dir = temp_dir_arg(args, "tempDirPath");
  if (!temp_dir) return std::unexpected(std::move(temp_dir.error()));
  tray.temp_dir = std::move(*temp_dir);
  return {};
}

void tray_new(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto tray = std::make_shared<Tray>();
  tray->owner = std::string(owner(context));
  auto id = args.optional_text("id");
  if (!id) return call.reply.reject(id.error());
  // The id is checked against this window's trays before any option is read, so a taken id fails
  // without touching icon or menu lookups.
  if (*id && context.resources.tray_rid(owner(context), **id)) {
    return call.reply.reject(
        args.invalid("id", "the page already has a tray icon " + json_quoted(**id)));
  }
  if (auto options = read_options(args, context, *tray); !options) {
    return call.reply.reject(options.error());
  }
  // The desktop is checked only after the arguments, so bad arguments are reported even when no
  // desktop runs.
  NativeUi* native_ui = context.resources.native_ui();
  if (native_ui == nullptr)
    return call.reply.reject("no desktop is running to show a tray icon on");
  // The tray is registered before it gets its default id, which embeds the new resource id: rid 3
  // gives "tray-3".
  auto rid = context.resources.add(owner(context), tray);
  if (!rid) return call.reply.reject(rid.error());
  tray->id = id->value_or("tray-" + std::to_string(*rid));
  auto native = native_ui->add_tray(*tray);
  // If the desktop refuses the icon, the just-added resource is closed again so no tray without a
  // native icon stays in the table; the close result is ignored because the native error is the
  // answer.
  if (!native) {
    (void)context.resources.close(owner(context), *rid);
    return call.reply.reject(native.error());
  }
  tray->native = std::move(*native);
  // The page gets both handles: the resource id for later changes and the text id for lookups by
  // id.
  call.reply.resolve(Json::array({*rid, tray->id}));
}

void tray_get_by_id(Invoke& call, FacilityContext& context) {
  auto id = arguments(call).text("id");
  if (!id) return call.reply.reject(id.error());
  const auto rid = context.resources.tray_rid(owner(context), *id);
  // An unknown id resolves to null rather than rejecting.
  call.reply.resolve(rid ? Json(*rid) : Json(nullptr));
}

void tray_remove_by_id(Invoke& call, FacilityContext& context) {
  auto id = arguments(call).text("id");
  if (!id) return call.reply.reject(id.error());
  const auto rid = context.resources.tray_rid(owner(context), *id);
  // Unlike get_by_id, an unknown id is an error here; the result of the close itself is not
  // reported.
  if (!rid) return call.reply.reject("there is no tray icon " + json_quoted(*id));
  (void)context.resources.close(owner(context), *rid);
  call.reply.resolve(Json(nullptr));
}

// A change to a tray icon the page holds; the desktop shows it at once.
OperationBody change(Change apply) {
  return [apply = std::move(apply)](Invoke& call, FacilityContext& context) {
    const Arguments args = arguments(call);
    auto rid = args.id("rid");
    if (!rid) return call.reply.reject(rid.error());
    // The rid is looked up as a Tray under this window's label, and a failed lookup is the
    // rejection.
    auto tray = context.resources.get<Tray>(owner(context), *rid);
    if (!tray) return call.reply.reject(tray.error());
    // The Changes in this file assign only after their argument parses, so a rejected call leaves
    // the tray as it was and skips the refresh.
    if (auto applied = apply(args, context, **tray); !applied) {
      return call.reply.reject(applied.error());
    }
    // A tray without a native handle is changed in the table only.
    if ((*tray)->native) (*tray)->native->refresh();
    call.reply.resolve(Json(nullptr));
  };
}

// Builds a Change that sets one optional text member; an absent key stores nullopt, so leaving out
// "tooltip" clears the tooltip.
Change optional_text_change(std::string key, std::optional<std::string> Tray::*field) {
  return [key = std::move(key), field](const Arguments& args, FacilityContext&,
                                       Tray& tray) -> std::expected<void, std::string> {
    auto text = args.optional_text(key);
    if (!text) return std::unexpected(std::move(text.error()));
    tray.*field = std::move(*text);
    return {};
  };
}

// The flag is required here, unlike in tray.new; a null member pointer makes the Change validate
// the flag without storing it.
Change flag_change(std::string key, bool Tray::*field) {
  return [key = std::move(key), field](const Arguments& args, FacilityContext&,
                                       Tray& tray) -> std::expected<void, std::string> {
    auto value = args.flag(key);
    if (!value) return std::unexpected(std::move(value.error()));
    if (field != nullptr) tray.*field = *value;
    return {};
  };
}

}  // namespace

Facility tray() {
  Facility facility =
      known("tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                     "set_icon_with_as_template", "set_menu", "set_tooltip", "set_title",
                     "set_visible", "set_show_menu_on_left_click", "set_temp_dir_path"});
  offer(facility, "tray.new", tray_new);
  offer(facility, "tray.get_by_id", tray_get_by_id);
  offer(facility, "tray.remove_by_id", tray_remove_by_id);
  offer(facility, "tray.set_icon", change(set_icon));
  // Template icons exist only on macOS: the flag is checked and has no effect.
  offer(facility, "tray.set_icon_as_template", change(flag_change("asTemplate", nullptr)));
  // The flag is validated first, so a bad asTemplate fails before the icon is read.
  offer(facility, "tray.set_icon_with_as_template",
        change([](const Arguments& args, FacilityContext& context,
                  Tray& tray) -> std::expected<void, std::string> {
          if (auto as_template = args.flag("asTemplate"); !as_template) {
            return std::unexpected(std::move(as_template.error()));
          }
          return set_icon(args, context, tray);
        }));
  offer(facility, "tray.set_menu",
        change([](const Arguments& args, FacilityContext& context,
                  Tray& tray) -> std::expected<void, std::string> {
          auto menu = menu_arg(args, context);
          if (!menu) return std::unexpected(std::move(menu.error()));
          tray.menu = std::move(*menu);
          // A menu change also rebuilds the native menu, in addition to the refresh that change
          // does afterwards.
          if (tray.native) tray.native->refresh_menu();
          return {};
        }));
  offer(facility, "tray.set_tooltip", change(optional_text_change("tooltip", &Tray::tooltip)));
  offer(facility, "tray.set_title", change(optional_text_change("title", &Tray::title)));
  offer(facility, "tray.set_visible", change(flag_change("visible", &Tray::visible)));
  // The key is "onLeft" here but "showMenuOnLeftClick" in tray.new; both land in
  // menu_on_left_click.
  offer(facility, "tray.set_show_menu_on_left_click",
        change(flag_change("onLeft", &Tray::menu_on_left_click)));
  offer(facility, "tray.set_temp_dir_path",
        change([](const Arguments& args, FacilityContext&,
                  Tray& tray) -> std::expected<void, std::string> {
          // The key is "path" here, while tray.new reads the same setting from "tempDirPath".
          auto temp_dir = temp_dir_arg(args, "path");
          if (!temp_dir) return std::unexpected(std::move(temp_dir.error()));
          tray.temp_dir = std::move(*temp_dir);
          return {};
        }));
  return facility;
}

}  // namespace shell::facilities
