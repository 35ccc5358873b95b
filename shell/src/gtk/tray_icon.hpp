#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/objects.hpp"
#include "shell/resources.hpp"
#include "tray_bus.hpp"
#include "tray_menu.hpp"

namespace shell::gtk {

// A tray icon as a StatusNotifierItem, under a bus name of its own
// (org.kde.StatusNotifierItem-<pid>-<n>) on a connection of its own (`TrayBus`), with its menu
// beside it. The desktop's tray (a StatusNotifierHost) draws it; its clicks come back as method
// calls.
class TrayIcon final : public NativeTray {
 public:
  // `activate` runs when the user's primary click is the shell's own to answer. Fails only where
  // there is no session bus; without a watcher yet, the icon waits for one.
  static std::expected<std::unique_ptr<TrayIcon>, std::string> create(
      const Tray& tray, Resources& resources, std::function<void()> activate);

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  ~TrayIcon() override;

  void refresh() override;
  void menu_changed(const MenuItem& item) override;

 private:
  TrayIcon(const Tray& tray, Resources& resources, std::function<void()> activate);

  void connected(GDBusConnection* bus);
  void lost();
  static void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* property, GError** error,
                               gpointer self);
  void clicked(const char* button, GVariant* parameters);
  void emit(const char* signal, GVariant* parameters = nullptr);

  const Tray& tray_;
  Resources& resources_;
  std::function<void()> activate_;
  std::string name_;
  TrayMenu menu_;
  const MenuItem* shown_menu_ = nullptr;
  GDBusConnection* bus_ = nullptr;  // the TrayBus's, while connected
  guint registration_ = 0;
  TrayBus tray_bus_;  // last: it calls back into the members above
};

}  // namespace shell::gtk
