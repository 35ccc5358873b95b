#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gobject.hpp"
#include "shell/objects.hpp"
#include "shell/resources.hpp"

namespace shell::gtk {

// A tray icon's menu as the desktop's tray reads it: the com.canonical.dbusmenu object on the
// icon's own connection. Its entries are drawn from the model, at most as many and as deep as a
// menu may show; a change to an item's fields reaches the tray as that entry's properties, and only
// a change of which items a menu holds lays the entries out again.
class TrayMenu {
 public:
  TrayMenu(Resources& resources, std::string path);
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;
  ~TrayMenu();

  // Serves the menu on `bus` (after a reconnection, the new one); null stops serving.
  void attach(GDBusConnection* bus);
  // Shows `menu` (or none) as it is now.
  void show(std::shared_ptr<const MenuItem> menu);
  // `item` changed: its fields, or which items it holds.
  void changed(const MenuItem& item);

  const std::string& path() const { return path_; }

 private:
  struct Entry {
    std::shared_ptr<MenuItem> item;  // null for the root
    std::vector<std::int32_t> children;
  };

  static void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* property, GError** error,
                               gpointer self);
  void lay_out();
  GVariant* properties(const Entry& entry);
  GVariant* layout(std::int32_t id, int depth);
  GVariant* icon_png(const std::shared_ptr<const Image>& icon);
  void clicked(std::int32_t id);
  void emit(const char* signal, GVariant* parameters);

  Resources& resources_;
  std::string path_;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
  std::shared_ptr<const MenuItem> menu_;
  std::map<std::int32_t, Entry> entries_;
  std::unordered_multimap<const MenuItem*, std::int32_t> shown_at_;
  // The icons' PNG forms, made once per picture.
  std::map<const Image*, std::pair<std::shared_ptr<const Image>, GBytesPtr>> pngs_;
  std::uint32_t revision_ = 1;
  std::int32_t next_id_ = 1;
};

}  // namespace shell::gtk
