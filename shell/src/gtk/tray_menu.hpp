#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbus_object.hpp"
#include "gobject.hpp"
#include "shell/objects.hpp"
#include "shell/resources.hpp"

namespace shell::gtk {

// A tray icon's menu as the desktop's tray reads it: the com.canonical.dbusmenu object on the
// icon's own connection. Its entries are drawn from the model as core's `shown_entries` walks it;
// a change to an item's fields reaches the tray as that entry's properties, and only
// a change of which items a menu holds lays the entries out again.
class TrayMenu {
 public:
  TrayMenu(Resources& resources, std::string path);
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  // Serves the menu on `bus` (after a reconnection, the new one); null stops serving.
  void attach(GDBusConnection* bus);
  // Shows `menu` (or none) as it is now.
  void show(std::shared_ptr<const MenuItem> menu);
  // `item` changed: its fields, or which items it holds.
  void changed(const MenuItem& item);

  const std::string& path() const { return object_.path(); }

 private:
  struct Entry {
    std::shared_ptr<MenuItem> item;  // null for the root
    std::vector<std::int32_t> children;
  };

  // The ids of a group call's `ai` argument, each once: those of entries in the order first named
  // (at most as many as there are entries, however many the call names), and the rest in
  // ascending order.
  struct NamedIds {
    std::vector<std::int32_t> entries;
    std::vector<std::int32_t> unknown;
  };

  void get_layout(DBusCall& call);
  void get_group_properties(DBusCall& call);
  void get_property(DBusCall& call);
  void event(DBusCall& call);
  void event_group(DBusCall& call);
  static GVariantPtr property(std::string_view name);
  void about_to_show(DBusCall& call);
  void about_to_show_group(DBusCall& call);

  NamedIds named_ids(const DBusCall& call, gsize index) const;
  // Why an event on `id` does nothing, or null where it reaches the entry.
  const char* refusal(std::int32_t id, bool click) const;

  void lay_out();
  GVariantPtr properties(const Entry& entry);
  GVariantPtr layout(std::int32_t id, int depth);
  GVariantPtr icon_png(const std::shared_ptr<const Image>& icon);
  void clicked(std::int32_t id);

  Resources& resources_;
  std::shared_ptr<const MenuItem> menu_;
  std::map<std::int32_t, Entry> entries_;
  std::unordered_multimap<const MenuItem*, std::int32_t> shown_at_;
  // The icons' PNG forms, made once per picture.
  std::map<const Image*, std::pair<std::shared_ptr<const Image>, GBytesPtr>> pngs_;
  std::uint32_t revision_ = 1;
  std::int32_t next_id_ = 1;
  DBusObject object_;  // last: its handlers reach the members above
};

}  // namespace shell::gtk
