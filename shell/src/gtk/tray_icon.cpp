#include "tray_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace shell::gtk {

namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// The sides a tray draws an icon at; the largest pixmap sent is 256 pixels a side (256 KiB).
constexpr std::array kIconSides = {32, 64, 128, 256};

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

// One pixmap as the protocol carries it: ARGB32 in network byte order.
void add_pixmap(GVariantBuilder& builder, const GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Bytes argb(std::size_t(width) * std::size_t(height) * 4);
  for (std::size_t y = 0; y < std::size_t(height); ++y) {
    for (std::size_t x = 0; x < std::size_t(width); ++x) {
      const guint8* from = pixels + y * stride + x * 4;
      guint8* to = argb.data() + (y * std::size_t(width) + x) * 4;
      to[0] = from[3];
      to[1] = from[0];
      to[2] = from[1];
      to[3] = from[2];
    }
  }
  g_variant_builder_add(
      &builder, "(ii@ay)", width, height,
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
}

// The icon at the sizes a tray draws, each scaled to fit its side, and the picture itself only
// where it is no larger than the largest: whatever the page's picture, the message stays small.
GVariant* pixmaps(const std::shared_ptr<const Image>& icon) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  if (!icon) return g_variant_builder_end(&builder);
  GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB,
                                                         TRUE, 8, icon->width, icon->height,
                                                         icon->width * 4, nullptr, nullptr));
  const int longest = std::max(icon->width, icon->height);
  for (const int side : kIconSides) {
    if (side >= longest) break;
    const int width = std::max(1, icon->width * side / longest);
    const int height = std::max(1, icon->height * side / longest);
    GObjectPtr<GdkPixbuf> scaled(
        gdk_pixbuf_scale_simple(picture.get(), width, height, GDK_INTERP_BILINEAR));
    if (scaled) add_pixmap(builder, scaled.get());
  }
  if (longest <= kIconSides.back()) add_pixmap(builder, picture.get());
  return g_variant_builder_end(&builder);
}

std::string next_name() {
  static unsigned count = 0;
  return std::string(kInterface) + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

}  // namespace

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(
    const Tray& tray, Resources& resources, std::function<void()> activate) {
  if (auto bus = TrayBus::available(); !bus) return std::unexpected(std::move(bus.error()));
  return std::unique_ptr<TrayIcon>(new TrayIcon(tray, resources, std::move(activate)));
}

TrayIcon::TrayIcon(const Tray& tray, Resources& resources, std::function<void()> activate)
    : tray_(tray),
      resources_(resources),
      activate_(std::move(activate)),
      name_(next_name()),
      menu_(resources, kMenuPath),
      tray_bus_(name_, [this](GDBusConnection* bus) { connected(bus); }, [this] { lost(); }) {
  shown_menu_ = tray_.menu.get();
  menu_.show(tray_.menu);
}

TrayIcon::~TrayIcon() {
  lost();
}

void TrayIcon::connected(GDBusConnection* bus) {
  bus_ = bus;
  static const GDBusInterfaceVTable vtable{.method_call = &TrayIcon::on_method,
                                           .get_property = &TrayIcon::on_property,
                                           .set_property = nullptr,
                                           .padding = {}};
  registration_ = g_dbus_connection_register_object(bus, kItemPath, interface_info(), &vtable, this,
                                                    nullptr, nullptr);
  menu_.attach(bus);
}

void TrayIcon::lost() {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  registration_ = 0;
  menu_.attach(nullptr);
  bus_ = nullptr;
}

void TrayIcon::menu_changed(const MenuItem& item) {
  menu_.changed(item);
}

void TrayIcon::refresh() {
  if (shown_menu_ != tray_.menu.get()) {
    shown_menu_ = tray_.menu.get();
    menu_.show(tray_.menu);
    emit("NewMenu");
  }
  emit("NewIcon");
  emit("NewToolTip");
  emit("NewTitle");
  emit("NewStatus", g_variant_new("(s)", tray_.visible ? "Active" : "Passive"));
}

void TrayIcon::emit(const char* signal, GVariant* parameters) {
  if (bus_ == nullptr) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kInterface, signal, parameters, nullptr);
}

GVariant* TrayIcon::on_property(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                const gchar* /*path*/, const gchar* /*interface*/,
                                const gchar* property, GError** /*error*/, gpointer self) {
  const auto& icon = *static_cast<TrayIcon*>(self);
  const Tray& tray = icon.tray_;
  const std::string_view name(property);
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
  if (name == "Menu") return g_variant_new_object_path(tray.menu ? kMenuPath : "/");
  return nullptr;
}

void TrayIcon::on_method(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                         const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self) {
  auto& icon = *static_cast<TrayIcon*>(self);
  const std::string_view name(method);
  // Answered first: what the click sets off may take the icon away.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Activate") {
    const bool menu_opens = icon.tray_.menu && icon.tray_.menu_on_left_click;
    const auto activate = icon.activate_;
    icon.clicked("Left", parameters);
    if (!menu_opens) activate();
  } else if (name == "SecondaryActivate") {
    icon.clicked("Middle", parameters);
  } else if (name == "ContextMenu") {
    icon.clicked("Right", parameters);
  }
}

void TrayIcon::clicked(const char* button, GVariant* parameters) {
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  resources_.tray_event(tray_, Json{{"type", "Click"},
                                    {"button", button},
                                    {"buttonState", "Up"},
                                    {"position", {{"x", x}, {"y", y}}}});
}

}  // namespace shell::gtk
