#include "tray_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

#include "menu_builder.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
// A stalled bus must not freeze the window.
constexpr int kBusTimeoutMs = 3000;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="NewMenu"/>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// The icon as the protocol carries it: ARGB32 in network byte order.
GVariant* pixmaps(const std::shared_ptr<const Image>& icon) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  if (icon) {
    Bytes argb(icon->rgba.size());
    for (std::size_t at = 0; at + 3 < argb.size(); at += 4) {
      argb[at] = icon->rgba[at + 3];
      argb[at + 1] = icon->rgba[at];
      argb[at + 2] = icon->rgba[at + 1];
      argb[at + 3] = icon->rgba[at + 2];
    }
    g_variant_builder_add(
        &builder, "(ii@ay)", icon->width, icon->height,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&builder);
}

GBytesPtr png_of(const Image& image) {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                        8, image.width, image.height,
                                                        image.width * 4, nullptr, nullptr));
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr)) {
    return nullptr;
  }
  return GBytesPtr(g_bytes_new_take(buffer, size));
}

GVariant* shortcut(const Accelerator& accelerator) {
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  if (accelerator.control) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_CONTROL);
  if (accelerator.alt) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_ALT);
  if (accelerator.shift) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_SHIFT);
  if (accelerator.super) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_SUPER);
  g_variant_builder_add(&keys, "s", accelerator.key.c_str());
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
  return g_variant_builder_end(&all);
}

void fill(DbusmenuMenuitem* parent, const MenuItem& menu, Resources& resources) {
  for (const auto& item : menu.items) {
    DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
    if (item->kind == ItemKind::predefined && item->predefined == Predefined::separator) {
      dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
    } else {
      dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item->text.c_str());
      dbusmenu_menuitem_property_set_bool(entry, DBUSMENU_MENUITEM_PROP_ENABLED, item->enabled);
    }
    if (item->kind == ItemKind::check) {
      dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                     DBUSMENU_MENUITEM_TOGGLE_CHECK);
      dbusmenu_menuitem_property_set_int(entry, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                         item->checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                       : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
    }
    if (item->icon) {
      if (auto png = png_of(*item->icon)) {
        gsize size = 0;
        const auto* data = static_cast<const guchar*>(g_bytes_get_data(png.get(), &size));
        dbusmenu_menuitem_property_set_byte_array(entry, DBUSMENU_MENUITEM_PROP_ICON_DATA, data,
                                                  size);
      }
    }
    if (item->accelerator) {
      dbusmenu_menuitem_property_set_variant(entry, DBUSMENU_MENUITEM_PROP_SHORTCUT,
                                             shortcut(*item->accelerator));
    }
    if (item->kind == ItemKind::submenu) {
      dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                     DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
      fill(entry, *item, resources);
    } else {
      connect_activation(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         ItemActivation(item, resources));
    }
    dbusmenu_menuitem_child_append(parent, entry);
    g_object_unref(entry);
  }
}

std::string next_path() {
  static unsigned count = 0;
  return "/StatusNotifierItem/tray" + std::to_string(++count);
}

}  // namespace

std::expected<std::unique_ptr<StatusNotifierItem>, std::string> StatusNotifierItem::create(
    const Tray& tray, Resources& resources, std::function<void()> activate) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) {
    return std::unexpected(std::string("the desktop has no tray: no session bus (") +
                           error->message + ")");
  }
  GVariant* owned = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kBusTimeoutMs, nullptr, nullptr);
  gboolean has_watcher = FALSE;
  if (owned != nullptr) {
    g_variant_get(owned, "(b)", &has_watcher);
    g_variant_unref(owned);
  }
  if (!has_watcher) {
    return std::unexpected(
        "the desktop has no tray: no StatusNotifierWatcher is on the session bus");
  }
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(tray, resources, std::move(activate), std::move(bus), next_path()));
  if (item->registration_ == 0) return std::unexpected("the tray icon could not be published");

  GVariant* registered = g_dbus_connection_call_sync(
      item->bus_.get(), kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
      g_variant_new("(s)", item->path_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
      nullptr, &raw_error);
  error.reset(raw_error);
  if (registered == nullptr) {
    return std::unexpected(std::string("the desktop's tray refused the icon: ") + error->message);
  }
  g_variant_unref(registered);
  return item;
}

StatusNotifierItem::StatusNotifierItem(const Tray& tray, Resources& resources,
                                       std::function<void()> activate,
                                       GObjectPtr<GDBusConnection> bus, std::string path)
    : tray_(tray),
      resources_(resources),
      activate_(std::move(activate)),
      bus_(std::move(bus)),
      path_(std::move(path)),
      menu_server_(dbusmenu_server_new(menu_path().c_str())) {
  static const GDBusInterfaceVTable vtable{.method_call = &StatusNotifierItem::on_method,
                                           .get_property = &StatusNotifierItem::on_property,
                                           .set_property = nullptr,
                                           .padding = {}};
  registration_ = g_dbus_connection_register_object(bus_.get(), path_.c_str(), interface_info(),
                                                    &vtable, this, nullptr, nullptr);
  refresh_menu();
}

StatusNotifierItem::~StatusNotifierItem() {
  // The host keeps an item until its owner leaves the bus; a passive item it hides at once.
  emit("NewStatus", g_variant_new("(s)", "Passive"));
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

std::string StatusNotifierItem::menu_path() const {
  return path_ + "/menu";
}

void StatusNotifierItem::refresh_menu() {
  GObjectPtr<DbusmenuMenuitem> root(dbusmenu_menuitem_new());
  if (tray_.menu) fill(root.get(), *tray_.menu, resources_);
  dbusmenu_server_set_root(menu_server_.get(), root.get());
  emit("NewMenu");
}

void StatusNotifierItem::refresh() {
  emit("NewIcon");
  emit("NewToolTip");
  emit("NewTitle");
  emit("NewStatus", g_variant_new("(s)", tray_.visible ? "Active" : "Passive"));
}

void StatusNotifierItem::emit(const char* signal, GVariant* parameters) {
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), kInterface, signal, parameters,
                                nullptr);
}

GVariant* StatusNotifierItem::on_property(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                          const gchar* /*path*/, const gchar* /*interface*/,
                                          const gchar* property, GError** /*error*/,
                                          gpointer self) {
  const auto& item = *static_cast<StatusNotifierItem*>(self);
  const Tray& tray = item.tray_;
  const std::string name(property);
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(tray.id.c_str());
  if (name == "Title") return g_variant_new_string(tray.title.value_or("").c_str());
  if (name == "Status") return g_variant_new_string(tray.visible ? "Active" : "Passive");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string("");
  if (name == "IconPixmap") return pixmaps(tray.icon);
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr), tray.tooltip.value_or("").c_str(),
                         "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(tray.menu && tray.menu_on_left_click);
  if (name == "Menu") return g_variant_new_object_path(tray.menu ? item.menu_path().c_str() : "/");
  return nullptr;
}

void StatusNotifierItem::on_method(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                   const gchar* /*path*/, const gchar* /*interface*/,
                                   const gchar* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer self) {
  auto& item = *static_cast<StatusNotifierItem*>(self);
  const std::string name(method);
  // Answered first: what the click sets off may take the icon away.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Activate") {
    item.clicked("Left", parameters);
    if (!(item.tray_.menu && item.tray_.menu_on_left_click)) item.activate_();
  } else if (name == "SecondaryActivate") {
    item.clicked("Middle", parameters);
  } else if (name == "ContextMenu") {
    item.clicked("Right", parameters);
  }
}

void StatusNotifierItem::clicked(const char* button, GVariant* parameters) {
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  resources_.tray_event(tray_, Json{{"type", "Click"},
                                    {"button", button},
                                    {"buttonState", "Up"},
                                    {"position", {{"x", x}, {"y", y}}}});
}

}  // namespace shell::gtk
