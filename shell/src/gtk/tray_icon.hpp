#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "gobject.hpp"
#include "shell/objects.hpp"
#include "shell/resources.hpp"

namespace shell::gtk {

// A tray icon as a StatusNotifierItem on the session bus, with its menu served over dbusmenu.
// The desktop's tray (a StatusNotifierHost) draws it; its clicks come back as method calls.
class StatusNotifierItem final : public NativeTray {
 public:
  // `activate` runs when the user's primary click is the shell's own to answer.
  static std::expected<std::unique_ptr<StatusNotifierItem>, std::string> create(
      const Tray& tray, Resources& resources, std::function<void()> activate);

  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
  ~StatusNotifierItem() override;

  void refresh() override;
  void refresh_menu() override;

 private:
  StatusNotifierItem(const Tray& tray, Resources& resources, std::function<void()> activate,
                     GObjectPtr<GDBusConnection> bus, std::string path);

  static void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* property, GError** error,
                               gpointer self);
  void clicked(const char* button, GVariant* parameters);
  void emit(const char* signal, GVariant* parameters = nullptr);
  std::string menu_path() const;

  const Tray& tray_;
  Resources& resources_;
  std::function<void()> activate_;
  GObjectPtr<GDBusConnection> bus_;
  std::string path_;
  guint registration_ = 0;
  GObjectPtr<DbusmenuServer> menu_server_;
};

}  // namespace shell::gtk
