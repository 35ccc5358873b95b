#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "bridge.hpp"
#include "committed_page.hpp"
#include "dialog_policy.hpp"
#include "file_drop.hpp"
#include "gobject.hpp"
#include "heap_release.hpp"
#include "load_marks.hpp"
#include "native_ui.hpp"
#include "page_events.hpp"
#include "page_loader.hpp"
#include "page_policy.hpp"
#include "page_requests.hpp"
#include "shell/crash_loop.hpp"
#include "shell/origin.hpp"
#include "shell/platform.hpp"
#include "shell/startup_marks.hpp"
#include "single_instance.hpp"
#include "web_process_recovery.hpp"
#include "window.hpp"
#include "window_handling.hpp"

namespace shell::platform {

// Private browsing only. WebKitGTK binds no zoom keys of its own (the browsers built on it do),
// draws no see-through page without an RGBA visual of the window's own, loads no browser
// extensions, and X11 and Wayland have no capture protection.
const OptionalSettings kOptionalSettings{.incognito = true};

namespace {

// Web storage and caches are kept per application, under the desktop's usual folders; a private
// window keeps them in memory only.
gtk::GObjectPtr<WebKitWebContext> make_web_context(const Identity& identity, bool incognito) {
  if (incognito) {
    gtk::GObjectPtr<WebKitWebsiteDataManager> memory_only(
        webkit_website_data_manager_new_ephemeral());
    return gtk::GObjectPtr<WebKitWebContext>(
        webkit_web_context_new_with_website_data_manager(memory_only.get()));
  }
  const auto data = std::filesystem::path(g_get_user_data_dir()) / identity.identifier;
  const auto cache = std::filesystem::path(g_get_user_cache_dir()) / identity.identifier;
  gtk::GObjectPtr<WebKitWebsiteDataManager> storage(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr)));
  return gtk::GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(storage.get()));
}

}  // namespace

std::expected<void, std::string> run(const AppConfig& config, Router& router) {
  if (config.kept_heap) gtk::keep_freed_heap(*config.kept_heap);
  // Docks match a running window to its desktop entry by its Wayland application id (the
  // program's name, taken before GTK starts) and its X11 class (which GTK sets when it starts).
  const std::string& desktop_entry = config.identity.desktop_entry;
  if (!desktop_entry.empty()) g_set_prgname(desktop_entry.c_str());
  // Before GTK starts, which takes the launcher's startup id out of the environment.
  const gtk::Activation this_start = gtk::Activation::of_this_start();
  // The session bus is asked for a running instance while GTK starts and the window is made; the
  // answer is awaited before the page loads or the window shows, so that a later start hands
  // over without showing a window of its own.
  std::optional<gtk::SingleInstance> instance;
  std::jthread instance_check([&instance, &config, &this_start] {
    instance.emplace(config.identity.identifier, this_start);
    mark_startup("single-instance");
  });
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected("failed to initialize GTK: no display could be opened");
  }
  mark_startup("display-opened");
  if (!desktop_entry.empty()) gdk_set_program_class(desktop_entry.c_str());
  g_set_application_name(config.identity.product_name.c_str());

  const WindowConfig& window_config = config.windows.front();
  const bool dev_server = std::holds_alternative<DevServer>(config.page_source);

  // Outlives the context, which serves from it.
  std::optional<std::filesystem::path> page_root;
  auto context = make_web_context(config.identity, window_config.incognito);
  if (const auto* folder = std::get_if<PageFolder>(&config.page_source)) {
    page_root = gtk::beside_executable(folder->folder);
    gtk::register_page_scheme(context.get(), *page_root);
  }

  gtk::Bridge bridge(router, config);
  gtk::AppWindow window(window_config, config.security, context.get(), bridge.content(),
                        dev_server);
  mark_startup("window");
  gtk::LoadMarks load_marks(window.web_view());
  gtk::CommittedPage committed(window.web_view());
  bridge.attach(window, committed);
  const std::string origin = app_origin(config.page_source);
  gtk::PagePolicy page_policy(window.web_view(), context.get(), origin,
                              page_url(config.page_source, window_config.page));
  std::optional<gtk::HeapReleaseWhenHidden> heap_release;
  if (config.kept_heap) heap_release.emplace(GTK_WIDGET(window.native()));
  gtk::WindowHandling handling(window, bridge);

  Events& events = router.events();
  gtk::PageEvents page_events(router, window, committed, config);
  gtk::DialogPolicy dialogs(bridge.content(), window.web_view(), config.page_global);
  gtk::GtkNativeUi native_ui(window, router.resources());
  std::optional<gtk::FileDrop> file_drop;
  if (window_config.drag_drop) {
    file_drop.emplace(window.web_view(),
                      [&events, &window](std::vector<std::string> paths, Point position) {
                        events.emit_to(window.label(), kFileDropEvent,
                                       Json{{"paths", std::move(paths)},
                                            {"position", {{"x", position.x}, {"y", position.y}}}});
                      });
  }

  instance_check.join();
  if (instance->handed_over()) return {};
  instance->on_activate([&window](const gtk::Activation& activation) { window.raise(activation); });
  // Only once there is a main loop to end: a start that handed over destroys its window without
  // one.
  g_signal_connect(window.native(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk::WebProcessRecovery recovery(window, router, config);
  gtk::PageLoader loader(window.web_view(), config);
  window.present(window_config);
  gtk_main();
  if (recovery.gave_up()) {
    return std::unexpected(std::string(kStoppedFailure));
  }
  return {};
}

}  // namespace shell::platform
