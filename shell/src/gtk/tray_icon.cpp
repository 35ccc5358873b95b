#include "tray_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace shell::gtk {

namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// An activation token is a short text; a longer one is no host's.
constexpr std::size_t kMaxTokenBytes = 4096;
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
    <property name="IconAccessibleDesc" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="NewMenu"/>
  </interface>
</node>)xml";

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
GVariantPtr pixmaps(const std::shared_ptr<const Image>& icon) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  if (!icon) return own_variant(g_variant_builder_end(&builder));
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
  return own_variant(g_variant_builder_end(&builder));
}

GVariantPtr text(const std::string& value) {
  return own_variant(g_variant_new_string(value.c_str()));
}

std::string next_name() {
  static unsigned count = 0;
  return std::string(kInterface) + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

}  // namespace

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(const Tray& tray,
                                                                       Resources& resources,
                                                                       Activate activate) {
  if (auto bus = TrayBus::available(); !bus) return std::unexpected(std::move(bus.error()));
  return std::unique_ptr<TrayIcon>(new TrayIcon(tray, resources, std::move(activate)));
}

TrayIcon::TrayIcon(const Tray& tray, Resources& resources, Activate activate)
    : tray_(tray),
      resources_(resources),
      activate_(std::move(activate)),
      name_(next_name()),
      menu_(resources, kMenuPath),
      item_(kIntrospection, kItemPath,
            {{"Activate", std::bind_front(&TrayIcon::activated, this)},
             {"ProvideXdgActivationToken", std::bind_front(&TrayIcon::take_token, this)},
             {"SecondaryActivate", std::bind_front(&TrayIcon::clicked, this, "Middle")},
             {"ContextMenu", std::bind_front(&TrayIcon::clicked, this, "Right")},
             {"Scroll",
              [](DBusCall& call) {
                call.reply();
              }}},
            std::bind_front(&TrayIcon::read_by, this)),
      tray_bus_(name_, [this](GDBusConnection* bus) { connected(bus); }, [this] { lost(); }) {
  shown_menu_ = tray_.menu.get();
  menu_.show(tray_.menu);
}

TrayIcon::~TrayIcon() {
  lost();
}

void TrayIcon::connected(GDBusConnection* bus) {
  item_.attach(bus);
  menu_.attach(bus);
}

void TrayIcon::lost() {
  item_.attach(nullptr);
  menu_.attach(nullptr);
}

void TrayIcon::menu_changed(const MenuItem& item) {
  menu_.changed(item);
}

void TrayIcon::refresh() {
  if (shown_menu_ != tray_.menu.get()) {
    shown_menu_ = tray_.menu.get();
    menu_.show(tray_.menu);
    item_.emit("NewMenu");
  }
  item_.emit("NewIcon");
  item_.emit("NewToolTip");
  item_.emit("NewTitle");
  item_.emit("NewStatus", own_variant(g_variant_new("(s)", status())));
}

GVariantPtr TrayIcon::property(std::string_view name) const {
  if (name == "Category") return text("ApplicationStatus");
  if (name == "Id") return text(tray_.id);
  if (name == "Title") return text(tray_.title.value_or(""));
  if (name == "Status") return text(status());
  if (name == "WindowId") return own_variant(g_variant_new_int32(0));
  if (name == "IconName") return text("");
  if (name == "IconPixmap") return pixmaps(tray_.icon);
  if (name == "IconAccessibleDesc") return text(tray_.tooltip.value_or(tray_.title.value_or("")));
  // The icon goes as pixels only: no theme, no attention or overlay icon.
  if (name == "IconThemePath" || name == "AttentionIconName" || name == "OverlayIconName") {
    return text("");
  }
  if (name == "AttentionIconPixmap" || name == "OverlayIconPixmap") return pixmaps(nullptr);
  if (name == "ToolTip") {
    return own_variant(g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr).get(),
                                     tray_.tooltip.value_or("").c_str(), ""));
  }
  if (name == "ItemIsMenu") return own_variant(g_variant_new_boolean(menu_opens()));
  if (name == "Menu") return own_variant(g_variant_new_object_path(tray_.menu ? kMenuPath : "/"));
  return nullptr;
}

// GNOME Shell's AppIndicator extension (version 46, Debian 12's) clears the Id and Menu it holds
// for an item when it sees the item's bus name appear, which on a busy desktop comes after it has
// read them; a second later it reads them again and, finding nothing held to compare with, drops
// the item
// ("Argument two may not be null"). Announcing both just before answering that read gives it
// them back first, so the comparison holds. It can go once the extension keeps its properties.
GVariantPtr TrayIcon::read_by(std::string_view name, std::string_view sender) const {
  if (name == "Id" && !sender.empty() && sender == tray_bus_.watcher()) {
    item_.emit_properties_changed({"Id", "Menu"});
  }
  return property(name);
}

const char* TrayIcon::status() const {
  return tray_.visible ? "Active" : "Passive";
}

bool TrayIcon::menu_opens() const {
  return tray_.menu && tray_.menu_on_left_click;
}

void TrayIcon::activated(DBusCall& call) {
  const bool menu_opens = this->menu_opens();
  const auto activate = activate_;
  const Activation token = std::exchange(token_, {});
  clicked("Left", call);
  if (!menu_opens) activate(token);
}

// A host hands its token over just before the click it is for. Wayland calls it an activation
// token and X11 a startup id; the window uses whichever its display speaks.
void TrayIcon::take_token(DBusCall& call) {
  const GVariantPtr argument(g_variant_get_child_value(call.parameters(), 0));
  gsize length = 0;
  const gchar* token = g_variant_get_string(argument.get(), &length);
  if (length > kMaxTokenBytes) return call.fail(G_DBUS_ERROR_INVALID_ARGS, "the token is too long");
  token_ = Activation{.token = token, .startup_id = token};
  call.reply();
}

void TrayIcon::clicked(const char* button, DBusCall& call) {
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(call.parameters(), "(ii)", &x, &y);
  // Answered first: what the click sets off may take the icon away.
  call.reply();
  resources_.tray_event(tray_, Json{{"type", "Click"},
                                    {"button", button},
                                    {"buttonState", "Up"},
                                    {"position", {{"x", x}, {"y", y}}}});
}

}  // namespace shell::gtk
