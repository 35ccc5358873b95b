#include "tray_menu.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <deque>
#include <string_view>

#include "shell/menu_activation.hpp"
#include "shell/menu_shape.hpp"
#include "tray_bus.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr int kMenuIconSide = 16;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// The properties an entry may have or lack, so that a change that drops one says so.
constexpr std::array<std::string_view, 2> kOptional = {"icon-data", "shortcut"};

GVariant* shortcut(const Accelerator& accelerator) {
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  if (accelerator.control) g_variant_builder_add(&keys, "s", "Control");
  if (accelerator.alt) g_variant_builder_add(&keys, "s", "Alt");
  if (accelerator.shift) g_variant_builder_add(&keys, "s", "Shift");
  if (accelerator.super) g_variant_builder_add(&keys, "s", "Super");
  g_variant_builder_add(&keys, "s", accelerator.key.c_str());
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&all, g_variant_builder_end(&keys));
  return g_variant_builder_end(&all);
}

GBytesPtr small_png(const Image& image) {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE,
                                                        8, image.width, image.height,
                                                        image.width * 4, nullptr, nullptr));
  GObjectPtr<GdkPixbuf> scaled(
      gdk_pixbuf_scale_simple(pixbuf.get(), kMenuIconSide, kMenuIconSide, GDK_INTERP_BILINEAR));
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!scaled ||
      !gdk_pixbuf_save_to_buffer(scaled.get(), &buffer, &size, "png", nullptr, nullptr)) {
    return nullptr;
  }
  return GBytesPtr(g_bytes_new_take(buffer, size));
}

}  // namespace

TrayMenu::TrayMenu(Resources& resources, std::string path)
    : resources_(resources), path_(std::move(path)) {}

TrayMenu::~TrayMenu() {
  attach(nullptr);
}

void TrayMenu::attach(GDBusConnection* bus) {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
  registration_ = 0;
  bus_.reset(bus != nullptr ? static_cast<GDBusConnection*>(g_object_ref(bus)) : nullptr);
  if (!bus_) return;
  static const GDBusInterfaceVTable vtable{.method_call = &TrayMenu::on_method,
                                           .get_property = &TrayMenu::on_property,
                                           .set_property = nullptr,
                                           .padding = {}};
  registration_ = g_dbus_connection_register_object(bus_.get(), path_.c_str(), interface_info(),
                                                    &vtable, this, nullptr, nullptr);
}

void TrayMenu::show(std::shared_ptr<const MenuItem> menu) {
  menu_ = std::move(menu);
  lay_out();
}

// The entries, breadth first, as many and as deep as a menu may show: a menu that grew past the
// bounds through a submenu it shares is shown cut short, never built whole.
void TrayMenu::lay_out() {
  entries_.clear();
  shown_at_.clear();
  entries_[0] = Entry{};
  if (menu_) shown_at_.emplace(menu_.get(), 0);
  struct Pending {
    std::int32_t id;
    const MenuItem* menu;
    std::size_t depth;
  };
  std::deque<Pending> pending;
  if (menu_) pending.push_back({.id = 0, .menu = menu_.get(), .depth = 0});
  std::size_t shown = 0;
  decltype(pngs_) used;
  while (!pending.empty() && shown < kMaxShownEntries) {
    const Pending next = pending.front();
    pending.pop_front();
    for (const auto& item : next.menu->items) {
      if (++shown > kMaxShownEntries) break;
      const std::int32_t id = next_id_++;
      entries_[next.id].children.push_back(id);
      entries_[id] = Entry{.item = item, .children = {}};
      shown_at_.emplace(item.get(), id);
      if (item->icon) {
        if (auto png = pngs_.extract(item->icon.get())) used.insert(std::move(png));
      }
      if (item->holds_items() && next.depth < kMaxMenuDepth) {
        pending.push_back({.id = id, .menu = item.get(), .depth = next.depth + 1});
      }
    }
  }
  pngs_ = std::move(used);
  ++revision_;
  emit("LayoutUpdated", g_variant_new("(ui)", revision_, 0));
}

void TrayMenu::changed(const MenuItem& item) {
  const auto [first, last] = shown_at_.equal_range(&item);
  if (first == last) return;
  if (item.holds_items()) {
    for (auto at = first; at != last; ++at) {
      const auto& children = entries_[at->second].children;
      const bool same = children.size() == item.items.size() &&
                        std::ranges::equal(children, item.items, {}, [&](std::int32_t child) {
                          return entries_[child].item;
                        });
      if (!same) return lay_out();
    }
  }
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  GVariantBuilder removed;
  g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
  for (auto at = first; at != last; ++at) {
    if (at->second == 0) continue;
    const Entry& entry = entries_[at->second];
    GVariant* props = g_variant_ref_sink(properties(entry));
    GVariantBuilder gone;
    g_variant_builder_init(&gone, G_VARIANT_TYPE("as"));
    for (const auto name : kOptional) {
      GVariant* present = g_variant_lookup_value(props, std::string(name).c_str(), nullptr);
      if (present != nullptr) {
        g_variant_unref(present);
      } else {
        g_variant_builder_add(&gone, "s", std::string(name).c_str());
      }
    }
    g_variant_builder_add(&updated, "(i@a{sv})", at->second, props);
    g_variant_unref(props);
    g_variant_builder_add(&removed, "(ias)", at->second, &gone);
  }
  emit("ItemsPropertiesUpdated", g_variant_new("(a(ia{sv})a(ias))", &updated, &removed));
}

GVariant* TrayMenu::icon_png(const std::shared_ptr<const Image>& icon) {
  auto found = pngs_.find(icon.get());
  if (found == pngs_.end()) {
    found = pngs_.emplace(icon.get(), std::make_pair(icon, small_png(*icon))).first;
  }
  const GBytesPtr& png = found->second.second;
  if (!png) return nullptr;
  return g_variant_new_from_bytes(G_VARIANT_TYPE("ay"), png.get(), TRUE);
}

GVariant* TrayMenu::properties(const Entry& entry) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  const auto add = [&](const char* name, GVariant* value) {
    if (value != nullptr) g_variant_builder_add(&props, "{sv}", name, value);
  };
  const MenuItem* item = entry.item.get();
  if (item == nullptr) {
    add("children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&props);
  }
  if (item->kind == ItemKind::predefined && item->predefined == Predefined::separator) {
    add("type", g_variant_new_string("separator"));
    return g_variant_builder_end(&props);
  }
  add("label", g_variant_new_string(item->text.c_str()));
  add("enabled", g_variant_new_boolean(item->enabled));
  if (item->kind == ItemKind::check) {
    add("toggle-type", g_variant_new_string("checkmark"));
    add("toggle-state", g_variant_new_int32(item->checked ? 1 : 0));
  }
  if (item->icon) add("icon-data", icon_png(item->icon));
  if (item->accelerator) add("shortcut", shortcut(*item->accelerator));
  if (item->holds_items()) add("children-display", g_variant_new_string("submenu"));
  return g_variant_builder_end(&props);
}

// Nested no deeper than the entries are, which is at most the menu depth bound.
GVariant* TrayMenu::layout(std::int32_t id, int depth) {
  const Entry& entry = entries_[id];
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (const auto child : entry.children) {
      g_variant_builder_add(&children, "v", layout(child, depth - 1));
    }
  }
  return g_variant_new("(i@a{sv}av)", id, properties(entry), &children);
}

void TrayMenu::clicked(std::int32_t id) {
  const auto found = entries_.find(id);
  if (found == entries_.end() || !found->second.item || found->second.item->holds_items()) return;
  ItemActivation(found->second.item, resources_)();
}

void TrayMenu::emit(const char* signal, GVariant* parameters) {
  if (!bus_ || registration_ == 0) {
    g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), kInterface, signal, parameters,
                                nullptr);
}

GVariant* TrayMenu::on_property(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                const gchar* /*path*/, const gchar* /*interface*/,
                                const gchar* property, GError** /*error*/, gpointer /*self*/) {
  const std::string_view name(property);
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

void TrayMenu::on_method(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                         const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer self) {
  auto& menu = *static_cast<TrayMenu*>(self);
  const std::string_view name(method);
  const auto known = [&](std::int32_t id) {
    return menu.entries_.contains(id);
  };
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
    if (!known(parent)) {
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                   G_DBUS_ERROR_INVALID_ARGS, "no such entry");
    }
    GVariant* reply = g_variant_ref_sink(
        g_variant_new("(u@(ia{sv}av))", menu.revision_, menu.layout(parent, depth)));
    if (g_variant_get_size(reply) > kMaxTrayMessage) {
      g_variant_unref(reply);
      return g_dbus_method_invocation_return_error(
          invocation, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
          "the menu is larger than a message to the tray may be");
    }
    g_dbus_method_invocation_return_value(invocation, reply);
    g_variant_unref(reply);
  } else if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai@as)", &ids, nullptr);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_loop(ids, "i", &id)) {
      if (known(id))
        g_variant_builder_add(&out, "(i@a{sv})", id, menu.properties(menu.entries_[id]));
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariant* value = nullptr;
    if (known(id)) {
      GVariant* props = g_variant_ref_sink(menu.properties(menu.entries_[id]));
      value = g_variant_lookup_value(props, property, nullptr);
      g_variant_unref(props);
    }
    if (value == nullptr) {
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                   G_DBUS_ERROR_INVALID_ARGS, "no such property");
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (name == "Event" || name == "EventGroup") {
    std::vector<std::int32_t> clicked;
    const auto take = [&](gint32 id, const gchar* event) {
      if (std::string_view(event) == "clicked") clicked.push_back(id);
    };
    if (name == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get(parameters, "(i&s@vu)", &id, &event, nullptr, nullptr);
      take(id, event);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      gint32 id = 0;
      const gchar* event = nullptr;
      while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) take(id, event);
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    }
    // After the answer: what a click sets off may take this menu away.
    if (!clicked.empty()) menu.clicked(clicked.front());
  } else if (name == "AboutToShow") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  }
}

}  // namespace shell::gtk
