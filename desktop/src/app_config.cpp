/*
 * Assembles the single configuration value the shell starts from. It covers the identity
 * constants, the page source, one main window, one capability with the page's permission names,
 * and the heap limits. The bundle type is read from a build-time macro, and page_source() is
 * called for each build. No state is kept between calls: each call of build_app_config builds the
 * whole value again, so the result has to be stored by whoever calls it.
 */
#include "app_config.hpp"

#include "identity.hpp"
#include "page_source.hpp"

namespace orvane {

namespace {

// The installer that carries this build, as the build says; none for a plain build.
std::optional<std::string> bundle_type() {
  // NOLINTNEXTLINE(readability-redundant-string-init): empty only in builds without an installer
  constexpr std::string_view kBundleType = ORVANE_BUNDLE_TYPE;
  // ORVANE_BUNDLE_TYPE expands to a string literal at build time. An empty literal gives nullopt
  // rather than an empty string, so a plain build has no bundle type at all, not a blank one.
  if (kBundleType.empty()) return std::nullopt;
  // Copied into an owning string because the configuration keeps it after this function returns.
  return std::string(kBundleType);
}

}  // namespace

// Every field is given by name in designated-initialiser order. A shell::AppConfig member left out
// keeps its default, so adding a field here must follow the declaration order in shell/config.hpp.
shell::AppConfig build_app_config() {
  // The window's label "main" is the name the capability's windows list refers to, so renaming one
  // without the other leaves that window outside the permission set. The default size of 940 by
  // 680 is the same one the bare benchmark program opens with, which keeps the two comparable. The
  // minimum of 800 by 600 stays below that default. The title reuses the product name rather than
  // a separate string. With decorations off, the page draws its own frame; toggle_maximize is then
  // the only window change it may request.
  return shell::AppConfig{
      .identity =
          {
              .product_name = identity::kProductName,
              .version = identity::kVersion,
              .identifier = identity::kIdentifier,
              .desktop_entry = identity::kDesktopEntry,
          },
      .page_global = "orvane",
      .bundle_type = bundle_type(),
      .page_source = page_source(),
      .windows = {shell::WindowConfig{
          .label = "main",
          .title = identity::kProductName,
          .page = "index.html",
          .size = {.width = 940, .height = 680},
          .min_size = shell::Size{.width = 800, .height = 600},
          // The page's --bg (ui/src/styles.css).
          .background = shell::Background{.light = {.red = 0xee, .green = 0xf1, .blue = 0xf6},
                                          .dark = {.red = 0x0c, .green = 0x0f, .blue = 0x14}},
          .centered = true,
          .decorations = false,
      }},
      .capabilities =
          {
              shell::Capability{
                  .windows = {"main"},
                  .permissions =
                      {
                          // application information
                          "app.name",
                          "app.version",
                          "app.shell_version",
                          "app.identifier",
                          "app.bundle_type",
                          "app.supports_multiple_windows",
                          "app.register_listener",
                          "app.remove_listener",
                          // events
                          "event.emit",
                          "event.emit_to",
                          "event.listen",
                          "event.unlisten",
                          // images
                          "image.new",
                          "image.from_bytes",
                          "image.from_path",
                          "image.rgba",
                          "image.size",
                          // menus
                          "menu.new",
                          "menu.create_default",
                          "menu.append",
                          "menu.prepend",
                          "menu.insert",
                          "menu.remove",
                          "menu.remove_at",
                          "menu.items",
                          "menu.get",
                          "menu.popup",
                          "menu.set_as_app_menu",
                          "menu.set_as_window_menu",
                          "menu.text",
                          "menu.set_text",
                          "menu.is_enabled",
                          "menu.set_enabled",
                          "menu.set_accelerator",
                          "menu.is_checked",
                          "menu.set_checked",
                          "menu.set_icon",
                          "menu.set_as_windows_menu_for_nsapp",
                          "menu.set_as_help_menu_for_nsapp",
                          // paths
                          "path.resolve_directory",
                          "path.resolve",
                          "path.normalize",
                          "path.join",
                          "path.dirname",
                          "path.basename",
                          "path.extname",
                          "path.is_absolute",
                          // resources
                          "resources.close",
                          // tray
                          "tray.new",
                          "tray.get_by_id",
                          "tray.remove_by_id",
                          "tray.set_icon",
                          "tray.set_icon_as_template",
                          "tray.set_icon_with_as_template",
                          "tray.set_menu",
                          "tray.set_tooltip",
                          "tray.set_title",
                          "tray.set_visible",
                          "tray.set_show_menu_on_left_click",
                          "tray.set_temp_dir_path",
                          // web views
                          "webview.get_all_webviews",
                          "webview.position",
                          "webview.size",
                          "webview.toggle_devtools",
                          // windows: reads, and toggling maximisation as the one change
                          "window.get_all_windows",
                          "window.title",
                          "window.theme",
                          "window.inner_position",
                          "window.outer_position",
                          "window.inner_size",
                          "window.outer_size",
                          "window.scale_factor",
                          "window.cursor_position",
                          "window.current_monitor",
                          "window.primary_monitor",
                          "window.available_monitors",
                          "window.monitor_from_point",
                          "window.is_visible",
                          "window.is_focused",
                          "window.is_enabled",
                          "window.is_decorated",
                          "window.is_resizable",
                          "window.is_maximizable",
                          "window.is_minimizable",
                          "window.is_closable",
                          "window.is_maximized",
                          "window.is_minimized",
                          "window.is_fullscreen",
                          "window.is_always_on_top",
                          "window.activity_name",
                          "window.scene_identifier",
                          "window.toggle_maximize",
                          // link opening
                          "opener.open_url",
                      },
              }},
      // Status answers carry the texts the tunnel was connected with, many MiB of them if the page
      // sends that much: 64 MiB keeps a 16 MiB answer and the texts it is made from, so the next
      // answer does not fault its pages in again.
      .kept_heap = shell::KeptHeap{.largest_allocation_mib = 32, .freed_mib = 64},
  };
}

}  // namespace orvane
