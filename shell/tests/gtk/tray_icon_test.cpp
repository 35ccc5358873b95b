// A tray icon on a private session bus: its place with a StatusNotifierWatcher that comes, goes
// and comes back, or refuses it at first, and the item as a tray's host reads and clicks it.
#include "gtk/tray_icon.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "gtk/activation.hpp"
#include "gtk/dbus_object.hpp"
#include "private_bus.hpp"

namespace shell::gtk {
namespace {

// The well-known bus name the icon looks for. Its owner comes and goes in these tests as
// StandInWatcher objects are made and destroyed.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// The item interface the host-side reads and calls below use on /StatusNotifierItem.
constexpr const char* kItem = "org.kde.StatusNotifierItem";

constexpr const char* kWatcherIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// A StatusNotifierWatcher as the protocol describes it, on a connection of its own, that refuses
// its first `refusals` registrations as a watcher does that is not ready yet. It goes, name and
// connection, when this does.
class StandInWatcher {
 public:
  // Members are initialised in declaration order: bus_ first, object_ last. So object_ can be
  // attached to bus_ in the body. The handlers bound to `this` require that the watcher never
  // moves, which the deleted copy operations ensure.
  StandInWatcher(const char* address, int refusals)
      : bus_(connect_to(address)),
        refusals_(refusals),
        object_(
            kWatcherIntrospection, "/StatusNotifierWatcher",
            {{"RegisterStatusNotifierItem", std::bind_front(&StandInWatcher::register_item, this)},
             {"RegisterStatusNotifierHost",
              [](DBusCall& call) {
                // A host's registration is accepted and otherwise ignored.
                call.reply();
              }}},
            std::bind_front(&StandInWatcher::property, this)) {
    // The object is exported before the name is requested, so an icon that sees the name appear
    // can call it at once.
    object_.attach(bus_.get());
    // The name is taken on this connection alone, not the test's client. Closing this connection
    // therefore also releases the name.
    name_ = g_bus_own_name_on_connection(
        bus_.get(), kWatcherName, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) {
          // This runs from the main context once the bus grants the name, which is why the
          // constructor must iterate the context to see it.
          static_cast<StandInWatcher*>(self)->owned_ = true;
        },
        nullptr, this, nullptr);
    // The constructor returns only after the name is owned. A test that makes the icon afterwards
    // thus finds a watcher already present.
    EXPECT_TRUE(until([&] { return owned_; }));
  }
  // Copies would share name_ and bus_ and leave the callbacks' `this` pointing at the original.
  StandInWatcher(const StandInWatcher&) = delete;
  StandInWatcher& operator=(const StandInWatcher&) = delete;
  // The name is released and the object detached before the connection closes.
  ~StandInWatcher() {
    g_bus_unown_name(name_);
    object_.attach(nullptr);
    g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
  }

  // Drops `name` as a watcher does whose host let its item go.
  void drop(const std::string& name) {
    // std::erase removes every entry equal to `name`, including repeats.
    std::erase(registered, name);
    // Sending the signal lets the icon learn it was dropped; the test then expects it to register
    // again.
    object_.emit("StatusNotifierItemUnregistered", own_variant(g_variant_new("(s)", name.c_str())));
  }

  // Reads the item's `property` from the watcher's own connection, as GNOME Shell's AppIndicator
  // extension does: what reaches the watcher, in order, until the reply, each as
  // "<signal> <arguments>" or "reply".
  std::vector<std::string> read_seeing_signals(const std::string& name, const char* property) {
    std::vector<std::string> seen;
    // This matches any signal from the item's name on /StatusNotifierItem, whatever the interface,
    // as seen on the watcher's connection.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_.get(), name.c_str(), nullptr, nullptr, "/StatusNotifierItem", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
           GVariant* parameters, gpointer out) {
          static_cast<std::vector<std::string>*>(out)->push_back(
              std::string(signal) + " " + GCharPtr(g_variant_print(parameters, FALSE)).get());
        },
        &seen, nullptr);
    // call() runs the main context until the reply arrives. Signals reaching this connection
    // before the reply are dispatched first and are recorded ahead of it in order.
    const auto reply =
        call(bus_.get(), name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.kde.StatusNotifierItem", property));
    // The reply is marked "reply"; a failure is marked with its error text instead.
    seen.emplace_back(reply ? "reply" : reply.error());
    // Unsubscribing keeps later traffic out of `seen`, which is a local whose address the callback
    // holds.
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
    return seen;
  }

  // Item names in the order they were accepted. A repeat registration is appended again rather
  // than merged.
  std::vector<std::string> registered;
  // This counts every RegisterStatusNotifierItem call, refused ones included.
  int attempts = 0;

 private:
  GVariantPtr property(std::string_view name, std::string_view /*sender*/) const {
    if (name == "RegisteredStatusNotifierItems") {
      std::vector<const char*> names;
      for (const auto& item : registered) names.push_back(item.c_str());
      // The array points into `registered`, so the variant is built before anything can change it.
      return own_variant(g_variant_new_strv(names.data(), gssize(names.size())));
    }
    // The watcher always claims a host is present.
    if (name == "IsStatusNotifierHostRegistered") return own_variant(g_variant_new_boolean(TRUE));
    if (name == "ProtocolVersion") return own_variant(g_variant_new_int32(0));
    return nullptr;
  }

  void register_item(DBusCall& call) {
    ++attempts;
    // The first `refusals_` calls fail with ServiceUnknown. With refusals 2, calls 1 and 2 fail
    // and call 3 is accepted.
    if (attempts <= refusals_) return call.fail(G_DBUS_ERROR_SERVICE_UNKNOWN, "not ready");
    const gchar* service = nullptr;
    // "&s" borrows the string from the call's parameters, so it is copied into `registered` before
    // the call is answered.
    g_variant_get(call.parameters(), "(&s)", &service);
    registered.emplace_back(service);
    call.reply();
    // The reply goes first, then the signal that tells listeners of the new item.
    object_.emit("StatusNotifierItemRegistered", own_variant(g_variant_new("(s)", service)));
  }

  GObjectPtr<GDBusConnection> bus_;
  int refusals_;
  bool owned_ = false;
  guint name_ = 0;
  DBusObject object_;
};

// Each test gets a fresh private bus, an Events hub, and a tray description it may edit before
// make_icon().
class TrayIconTest : public PrivateBusTest {
 protected:
  // Creates the icon on this test's tray. Every activation it reports pushes its token onto
  // `activations`.
  std::unique_ptr<TrayIcon> make_icon() {
    auto icon = TrayIcon::create(tray, resources, [this](const Activation& activation) {
      activations.push_back(activation.token);
    });
    EXPECT_TRUE(icon) << icon.error();
    // On failure this returns nullptr after recording the error, so the test's later checks fail
    // instead of crashing inside make_icon.
    return icon ? std::move(*icon) : nullptr;
  }

  bool has_owner(const std::string& name) {
    const auto reply =
        call(client.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "NameHasOwner", g_variant_new("(s)", name.c_str()));
    // A failed call leaves FALSE, so an error reads as "no owner".
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply->get(), "(b)", &owned);
    return owned != FALSE;
  }

  std::string item_property(const std::string& name, const char* property) {
    const auto reply =
        call(client.get(), name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", kItem, property));
    // The error text is returned in place of a value, so a failing EXPECT_EQ shows it.
    if (!reply) return reply.error();
    // Get answers a tuple holding a variant, printed for example as "(<'vpn'>,)".
    return GCharPtr(g_variant_print(reply->get(), FALSE)).get();
  }

  Events events;
  // `events` is declared first, so it exists before `resources` is built from it.
  Resources resources{events};
  // The item's Id comes from `id`, and its ToolTip text and IconAccessibleDesc come from
  // `tooltip`.
  Tray tray{.owner = "main", .id = "vpn", .tooltip = "Disconnected", .title = "Orvane VPN"};
  std::vector<std::string> activations;  // each activation's token
};

// The first watcher lives only inside the block. The second must receive the same name the icon
// was given the first time.
TEST_F(TrayIconTest, AnIconRegistersWhenAWatcherComesAgainWhenItComesBackAndGivesItsNameBack) {
  auto icon = make_icon();
  std::string name;
  {
    const StandInWatcher first(address(), 0);
    ASSERT_TRUE(until([&] { return first.registered.size() == 1; }));
    name = first.registered[0];
    // The name must carry this process's id and then a number.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(org\.kde\.StatusNotifierItem-)" +
                                                  std::to_string(getpid()) + R"(-\d+)")))
        << name;
  }
  // Closing the first watcher's connection frees the watcher name asynchronously, so the test
  // waits for the bus to agree before starting another.
  ASSERT_TRUE(until([&] { return !has_owner(kWatcherName); }));
  const StandInWatcher again(address(), 0);
  ASSERT_TRUE(until([&] { return again.registered.size() == 1; }));
  EXPECT_EQ(again.registered[0], name);
  EXPECT_EQ(item_property(name, "Id"), "(<'vpn'>,)");

  // Destroying the icon must give up its item name on the bus.
  icon.reset();
  EXPECT_TRUE(until([&] { return !has_owner(name); }));
}

// The shared session connection would end the process here; the icon's own connects again.
TEST_F(TrayIconTest, AnIconWhoseBusGoesConnectsToTheNextOneAndRegistersThere) {
  const auto icon = make_icon();
  std::string name;
  {
    const StandInWatcher first(address(), 0);
    ASSERT_TRUE(until([&] { return first.registered.size() == 1; }));
    name = first.registered[0];
    // Restarting inside the block drops every connection to the old bus, including the first
    // watcher's, before that watcher is destroyed.
    restart_bus();
  }
  // The new bus has a new address, so the icon must find it on its own to register here.
  const StandInWatcher next(address(), 0);
  ASSERT_TRUE(until([&] { return next.registered.size() == 1; }));
  EXPECT_EQ(next.registered[0], name);
  EXPECT_EQ(item_property(name, "Id"), "(<'vpn'>,)");
}

TEST_F(TrayIconTest, AnIconItsWatcherDropsWhileItIsHereRegistersAgain) {
  StandInWatcher watcher(address(), 0);
  const auto icon = make_icon();
  ASSERT_TRUE(until([&] { return watcher.registered.size() == 1; }));
  const std::string name = watcher.registered[0];
  watcher.drop(name);
  ASSERT_TRUE(until([&] { return watcher.registered.size() == 1; }));
  EXPECT_EQ(watcher.registered[0], name);
  // Two calls: the first registration and the one after the drop.
  EXPECT_EQ(watcher.attempts, 2);
}

// A watcher may take its name before it is ready to answer on it.
TEST_F(TrayIconTest, ARefusedRegistrationIsSentAgainUntilTheWatcherTakesIt) {
  const StandInWatcher watcher(address(), 2);
  const auto icon = make_icon();
  ASSERT_TRUE(until([&] { return !watcher.registered.empty(); }));
  // Two refusals followed by the accepted third call.
  EXPECT_EQ(watcher.attempts, 3);
}

TEST_F(TrayIconTest, TheItemAnswersAsATraysHostReadsItAndItsClicksReachThePage) {
  // A 300 × 150 picture, four bytes per pixel, every byte 0xff.
  Image picture{.width = 300, .height = 150, .rgba = Bytes(std::size_t{300} * 150 * 4, 0xff)};
  tray.icon = std::make_shared<const Image>(std::move(picture));
  tray.menu_on_left_click = false;
  std::vector<std::string> seen;
  std::vector<std::string> statuses;
  events.attach("main", [&](std::string message) { seen.push_back(std::move(message)); });
  ASSERT_TRUE(events.listen(Events::Scope::event, "main", std::string(kTrayEvent), 1));
  const StandInWatcher watcher(address(), 0);
  const auto icon = make_icon();
  ASSERT_TRUE(until([&] { return !watcher.registered.empty(); }));
  const std::string name = watcher.registered[0];

  EXPECT_EQ(item_property(name, "Title"), "(<'Orvane VPN'>,)");
  EXPECT_EQ(item_property(name, "ToolTip"), "(<('', @a(iiay) [], 'Disconnected', '')>,)");
  EXPECT_EQ(item_property(name, "Status"), "(<'Active'>,)");
  EXPECT_EQ(item_property(name, "Menu"), "(<objectpath '/'>,)");
  // A picture larger than the largest side goes only as its smaller copies.
  const auto pixmaps =
      call(client.get(), name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", kItem, "IconPixmap"));
  ASSERT_TRUE(pixmaps) << pixmaps.error();
  GVariant* raw_value = nullptr;
  // The "v" unpacks a new reference to the inner array, which is owned by the GVariantPtr on the
  // next line.
  g_variant_get(pixmaps->get(), "(v)", &raw_value);
  const GVariantPtr value(raw_value);
  std::vector<std::pair<int, int>> sizes;
  for (gsize at = 0; at < g_variant_n_children(value.get()); ++at) {
    gint32 width = 0;
    gint32 height = 0;
    // A null out-pointer for "@ay" skips the pixel data; only the sizes are compared.
    g_variant_get_child(value.get(), at, "(ii@ay)", &width, &height, nullptr);
    sizes.emplace_back(width, height);
  }
  // Each copy keeps the 2:1 shape, and none is 300 × 150.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{32, 16}, {64, 32}, {128, 64}, {256, 128}}));

  g_dbus_connection_signal_subscribe(
      client.get(), name.c_str(), kItem, "NewStatus", "/StatusNotifierItem", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer out) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(
            GCharPtr(g_variant_print(parameters, FALSE)).get());
      },
      &statuses, nullptr);
  // This round trip to the bus daemon ensures the match rule sent by the subscription above is in
  // place before the status changes.
  ASSERT_TRUE(call(client.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus", "GetId"));
  // Hiding the tray should turn the status from "Active" to "Passive" and announce it with
  // NewStatus.
  tray.visible = false;
  icon->refresh();

  for (const char* method : {"Activate", "ContextMenu", "SecondaryActivate"}) {
    ASSERT_TRUE(call(client.get(), name, "/StatusNotifierItem", kItem, method,
                     g_variant_new("(ii)", 12, 34)));
  }
  // Three click events plus one NewStatus mark the point where every effect has arrived.
  ASSERT_TRUE(until([&] { return seen.size() == 3 && !statuses.empty(); }));
  EXPECT_EQ(statuses, std::vector<std::string>{"('Passive',)"});
  // The buttons are in the same order as the methods called above: Activate, ContextMenu,
  // SecondaryActivate.
  const std::array buttons = {"Left", "Right", "Middle"};
  for (std::size_t at = 0; at < buttons.size(); ++at) {
    EXPECT_NE(seen[at].find(std::string(R"("button":")") + buttons.at(at)), std::string::npos)
        << seen[at];
    EXPECT_NE(seen[at].find(R"("position":{"x":12,"y":34})"), std::string::npos);
  }
  // Without a menu to open, the primary click is the shell's own: the window comes forward.
  EXPECT_EQ(activations, std::vector<std::string>{""});
}

// GNOME Shell's AppIndicator extension may lose the Id and Menu it read and read Id again: the
// item announces both just before its answer, to the watcher only.
TEST_F(TrayIconTest, TheWatchersReadOfIdComesAfterTheIdAndMenuAnnouncedAgain) {
  StandInWatcher watcher(address(), 0);
  const auto icon = make_icon();
  ASSERT_TRUE(until([&] { return !watcher.registered.empty(); }));
  const std::string name = watcher.registered[0];
  // The watcher's read of Id is preceded by a PropertiesChanged carrying Id and Menu. A read of
  // Title gets no such announcement.
  EXPECT_EQ(watcher.read_seeing_signals(name, "Id"),
            (std::vector<std::string>{
                "PropertiesChanged ('org.kde.StatusNotifierItem', {'Id': <'vpn'>, 'Menu': "
                "<objectpath '/'>}, [])",
                "reply"}));
  EXPECT_EQ(watcher.read_seeing_signals(name, "Title"), std::vector<std::string>{"reply"});

  std::vector<std::string> seen_by_others;
  g_dbus_connection_signal_subscribe(
      client.get(), name.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr,
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*,
         gpointer out) { static_cast<std::vector<std::string>*>(out)->emplace_back(signal); },
      &seen_by_others, nullptr);
  // The same read from the test's client must not trigger the announcement: it goes to the watcher
  // only.
  EXPECT_EQ(item_property(name, "Id"), "(<'vpn'>,)");
  EXPECT_EQ(seen_by_others, std::vector<std::string>{});
}

// What the hosts read beside the icon, and the token a host hands over before a click: it goes
// with the activation that click makes, and only with that one.
TEST_F(TrayIconTest, TheHostsOptionalPropertiesAnswerAndTheirActivationTokenRaisesTheWindowOnce) {
  tray.menu_on_left_click = false;
  const StandInWatcher watcher(address(), 0);
  const auto icon = make_icon();
  ASSERT_TRUE(until([&] { return !watcher.registered.empty(); }));
  const std::string name = watcher.registered[0];
  const std::vector<std::pair<const char*, const char*>> properties = {
      {"AttentionIconName", "(<''>,)"}, {"AttentionIconPixmap", "(<@a(iiay) []>,)"},
      {"OverlayIconName", "(<''>,)"},   {"OverlayIconPixmap", "(<@a(iiay) []>,)"},
      {"IconThemePath", "(<''>,)"},     {"IconAccessibleDesc", "(<'Disconnected'>,)"},
  };
  for (const auto& [property, value] : properties) {
    EXPECT_EQ(item_property(name, property), value) << property;
  }

  const auto item_call = [&](const char* method, GVariant* parameters) {
    return call(client.get(), name, "/StatusNotifierItem", kItem, method, parameters);
  };
  // The token handed over is attached to the next activation only. A second Activate reports an
  // empty token.
  ASSERT_TRUE(item_call("ProvideXdgActivationToken", g_variant_new("(s)", "token-1")));
  ASSERT_TRUE(item_call("Activate", g_variant_new("(ii)", 0, 0)));
  ASSERT_TRUE(item_call("Activate", g_variant_new("(ii)", 0, 0)));
  EXPECT_EQ(activations, (std::vector<std::string>{"token-1", ""}));
  const auto long_token =
      item_call("ProvideXdgActivationToken", g_variant_new("(s)", std::string(5000, 't').c_str()));
  ASSERT_FALSE(long_token);
  // The error text is the remote error name, then ": ", then the message with its remote prefix
  // stripped, as call() builds it.
  EXPECT_EQ(long_token.error(), "org.freedesktop.DBus.Error.InvalidArgs: the token is too long");
}

}  // namespace
}  // namespace shell::gtk
