#include "dbus_object.hpp"

#include <utility>

namespace shell::gtk {

DBusCall::~DBusCall() {
  if (invocation_ != nullptr) fail(G_DBUS_ERROR_FAILED, "the call was not answered");
}

GVariantIterPtr DBusCall::items(gsize index) const {
  const GVariantPtr array(g_variant_get_child_value(parameters_, index));
  return GVariantIterPtr(g_variant_iter_new(array.get()));
}

void DBusCall::reply(GVariantPtr value) {
  g_dbus_method_invocation_return_value(std::exchange(invocation_, nullptr), value.get());
}

void DBusCall::fail(GDBusError code, const char* message) {
  g_dbus_method_invocation_return_error_literal(std::exchange(invocation_, nullptr), G_DBUS_ERROR,
                                                code, message);
}

DBusObject::DBusObject(const char* introspection, std::string path, Methods methods,
                       Properties properties)
    : node_(g_dbus_node_info_new_for_xml(introspection, nullptr)),
      path_(std::move(path)),
      methods_(std::move(methods)),
      properties_(std::move(properties)) {}

DBusObject::~DBusObject() {
  attach(nullptr);
}

void DBusObject::attach(GDBusConnection* bus) {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
  registration_ = 0;
  bus_.reset();
  // Introspection data of our own that does not parse serves nothing rather than crash.
  if (bus == nullptr || !node_ || node_->interfaces == nullptr || node_->interfaces[0] == nullptr) {
    return;
  }
  bus_ = retain(bus);
  static const GDBusInterfaceVTable vtable{.method_call = &DBusObject::on_method,
                                           .get_property = &DBusObject::on_property,
                                           .set_property = nullptr,
                                           .padding = {}};
  registration_ = g_dbus_connection_register_object(bus, path_.c_str(), node_->interfaces[0],
                                                    &vtable, this, nullptr, nullptr);
}

void DBusObject::emit(const char* signal, GVariantPtr parameters) const {
  if (registration_ == 0) return;
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), node_->interfaces[0]->name,
                                signal, parameters.get(), nullptr);
}

void DBusObject::emit_properties_changed(std::initializer_list<const char*> names) const {
  if (registration_ == 0) return;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  for (const char* name : names) {
    if (const GVariantPtr value = properties_(name, {})) {
      g_variant_builder_add(&changed, "{sv}", name, value.get());
    }
  }
  g_dbus_connection_emit_signal(
      bus_.get(), nullptr, path_.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
      g_variant_new("(sa{sv}as)", node_->interfaces[0]->name, &changed, nullptr), nullptr);
}

void DBusObject::on_method(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                           const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self) {
  const auto& object = *static_cast<DBusObject*>(self);
  DBusCall call(parameters, invocation);
  const auto found = object.methods_.find(std::string_view(method));
  if (found == object.methods_.end()) {
    return call.fail(G_DBUS_ERROR_UNKNOWN_METHOD, "no such method");
  }
  // A copy: what the call sets off may take this object away.
  const Method handle = found->second;
  handle(call);
}

GVariant* DBusObject::on_property(GDBusConnection* /*bus*/, const gchar* sender,
                                  const gchar* /*path*/, const gchar* /*interface*/,
                                  const gchar* property, GError** error, gpointer self) {
  const auto& object = *static_cast<DBusObject*>(self);
  GVariantPtr value = object.properties_(property, sender != nullptr ? sender : "");
  // The bus requires an error with every property it does not get.
  if (!value) {
    g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
  }
  return value.release();
}

}  // namespace shell::gtk
