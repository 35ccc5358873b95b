#pragma once

#include <gio/gio.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "gobject.hpp"

namespace shell::gtk {

// One method call on a `DBusObject`, answered exactly once: by `reply` or `fail`, or, where its
// handler does neither, as failed when it goes, so that no caller waits for an answer that never
// comes. The bus has already checked its arguments against the method's signature.
class DBusCall {
 public:
  DBusCall(GVariant* parameters, GDBusMethodInvocation* invocation)
      : parameters_(parameters), invocation_(invocation) {}
  DBusCall(const DBusCall&) = delete;
  DBusCall& operator=(const DBusCall&) = delete;
  ~DBusCall();

  GVariant* parameters() const { return parameters_; }
  // The items of the array argument at `index`.
  GVariantIterPtr items(gsize index) const;

  // `value` is the tuple of the method's out arguments, or null where it has none.
  void reply(GVariantPtr value = {});
  void fail(GDBusError code, const char* message);

 private:
  GVariant* parameters_;
  GDBusMethodInvocation* invocation_;  // null once answered
};

// An object with one interface, described by introspection XML holding that interface alone,
// served at `path` on the connection it is attached to. Each method is answered by the handler
// named for it, the properties by one reader; the bus refuses a name the interface does not
// declare.
class DBusObject {
 public:
  using Method = std::function<void(DBusCall& call)>;
  using Methods = std::map<std::string, Method, std::less<>>;
  // The value of the property `name`, or null where there is none, as read by `sender` (a
  // connection's unique name; empty where the object reads its own).
  using Properties = std::function<GVariantPtr(std::string_view name, std::string_view sender)>;

  DBusObject(const char* introspection, std::string path, Methods methods, Properties properties);
  DBusObject(const DBusObject&) = delete;
  DBusObject& operator=(const DBusObject&) = delete;
  ~DBusObject();

  // Serves the object on `bus` (after a reconnection, the new one); null stops serving.
  void attach(GDBusConnection* bus);
  // Sends the interface's `signal` while served; `parameters` is its tuple, or null.
  void emit(const char* signal, GVariantPtr parameters = {}) const;
  // Sends the standard PropertiesChanged signal with the current values of `names`.
  void emit_properties_changed(std::initializer_list<const char*> names) const;

  const std::string& path() const { return path_; }

 private:
  static void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* property, GError** error,
                               gpointer self);

  Owned<GDBusNodeInfo*, g_dbus_node_info_unref> node_;
  std::string path_;
  Methods methods_;
  Properties properties_;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
};

}  // namespace shell::gtk
