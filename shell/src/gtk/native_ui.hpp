#pragma once

#include <gtk/gtk.h>

#include "gobject.hpp"
#include "shell/native_ui.hpp"
#include "shell/resources.hpp"
#include "window.hpp"

namespace shell::gtk {

// Menus as GTK pop-ups over the window, tray icons as StatusNotifierItems, and the shell's own
// actions of predefined items. Attaches itself to `resources` for its lifetime.
class GtkNativeUi final : public NativeUi {
 public:
  GtkNativeUi(AppWindow& window, Resources& resources);
  GtkNativeUi(const GtkNativeUi&) = delete;
  GtkNativeUi& operator=(const GtkNativeUi&) = delete;
  // Takes every tray icon away first: none outlives the application.
  ~GtkNativeUi() override;

  std::expected<std::unique_ptr<NativeTray>, std::string> add_tray(const Tray& tray) override;
  std::expected<void, std::string> popup(std::shared_ptr<const MenuItem> menu,
                                         std::optional<Point> at) override;
  void perform(Predefined action) override;

 private:
  static gboolean quit_soon(gpointer self);

  AppWindow& window_;
  Resources& resources_;
  GObjectPtr<GtkWidget> popup_;
};

}  // namespace shell::gtk
