// A tray icon's menu as a tray reads it: served on a connection of the test's own private bus and
// read by a GDBus client, as a StatusNotifierHost reads the menu of an item.
#include "gtk/tray_menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "private_bus.hpp"
#include "shell/menu_shape.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kPath = "/MenuBar";
constexpr const char* kMenu = "com.canonical.dbusmenu";

std::shared_ptr<MenuItem> item(ItemKind kind, std::string text,
                               std::vector<std::shared_ptr<MenuItem>> items = {}) {
  auto made = std::make_shared<MenuItem>();
  made->owner = "main";
  made->kind = kind;
  made->id = text;
  made->text = std::move(text);
  made->items = std::move(items);
  return made;
}

// One entry of a layout as the tray reads it.
struct Laid {
  std::int32_t id = 0;
  std::string label;
  std::vector<Laid> children;

  std::size_t count() const {
    std::size_t all = children.size();
    for (const auto& child : children) all += child.count();
    return all;
  }
};

Laid laid_out(GVariant* layout) {
  Laid entry;
  GVariantPtr props;
  GVariantIter* raw_children = nullptr;
  g_variant_get(layout, "(i@a{sv}av)", &entry.id, nullptr, &raw_children);
  const GVariantIterPtr children(raw_children);
  props.reset(g_variant_get_child_value(layout, 1));
  const gchar* label = nullptr;
  if (g_variant_lookup(props.get(), "label", "&s", &label)) entry.label = label;
  GVariant* child = nullptr;
  while (g_variant_iter_next(children.get(), "v", &child)) {
    const GVariantPtr owned(child);
    entry.children.push_back(laid_out(owned.get()));
  }
  return entry;
}

class TrayMenuTest : public PrivateBusTest {
 protected:
  void SetUp() override {
    PrivateBusTest::SetUp();
    server = connect_to(address());
    ASSERT_TRUE(server);
    menu.attach(server.get());
    g_dbus_connection_signal_subscribe(
        client.get(), g_dbus_connection_get_unique_name(server.get()), kMenu, nullptr, kPath,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
           GVariant* parameters, gpointer self) {
          static_cast<TrayMenuTest*>(self)->signals.emplace_back(
              signal, GVariantPtr(g_variant_ref(parameters)));
        },
        this, nullptr);
    // The bus has the subscription once it answers a later call on the same connection.
    ASSERT_TRUE(call(client.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", "GetId"));
  }

  CallResult call_menu(const char* method, GVariant* parameters) {
    return call(client.get(), g_dbus_connection_get_unique_name(server.get()), kPath, kMenu, method,
                parameters);
  }

  // The revision and the entries, from `parent` down.
  std::pair<std::uint32_t, Laid> layout(std::int32_t parent = 0, std::int32_t depth = -1) {
    const auto reply = call_menu(
        "GetLayout", g_variant_new("(ii@as)", parent, depth, g_variant_new_strv(nullptr, 0)));
    EXPECT_TRUE(reply) << reply.error();
    if (!reply) return {};
    std::uint32_t revision = 0;
    g_variant_get_child(reply->get(), 0, "u", &revision);
    const GVariantPtr entries(g_variant_get_child_value(reply->get(), 1));
    return {revision, laid_out(entries.get())};
  }

  // Waits for the next signal the tray gets.
  std::pair<std::string, GVariantPtr> next_signal() {
    const std::size_t seen = taken_;
    EXPECT_TRUE(until([&] { return signals.size() > seen; }));
    if (signals.size() <= seen) return {};
    return std::move(signals[taken_++]);
  }

  Events events;
  Resources resources{events};
  GObjectPtr<GDBusConnection> server;
  TrayMenu menu{resources, kPath};
  std::vector<std::pair<std::string, GVariantPtr>> signals;
  std::vector<std::string> seen_events;

 private:
  std::size_t taken_ = 0;
};

TEST_F(TrayMenuTest, AChangeOfFieldsSendsOnlyThatEntrysPropertiesAndAChangeOfItemsANewLayout) {
  const auto shown = item(ItemKind::normal, "shown");
  const auto unrelated = item(ItemKind::normal, "elsewhere");
  const auto inner = item(ItemKind::normal, "inner");
  const auto more = item(ItemKind::submenu, "more", {inner});
  menu.show(item(ItemKind::menu, "", {shown, more}));
  next_signal();
  const auto [revision, first] = layout();
  ASSERT_EQ(first.children.size(), 2U);
  EXPECT_EQ(first.children[0].label, "shown");
  EXPECT_EQ(first.children[1].children.at(0).label, "inner");

  // Nothing reaches the tray for an item it does not show: the first signal is the renamed one's.
  menu.changed(*unrelated);
  shown->text = "renamed";
  shown->accelerator = Accelerator{.control = true, .key = "Q"};
  menu.changed(*shown);
  auto [name, parameters] = next_signal();
  ASSERT_EQ(name, "ItemsPropertiesUpdated");
  GVariantIter* raw_updated = nullptr;
  GVariantIter* raw_removed = nullptr;
  g_variant_get(parameters.get(), "(a(ia{sv})a(ias))", &raw_updated, &raw_removed);
  const GVariantIterPtr updated(raw_updated);
  const GVariantIterPtr removed(raw_removed);
  ASSERT_EQ(g_variant_iter_n_children(updated.get()), 1U);
  std::int32_t id = 0;
  GVariant* raw_props = nullptr;
  g_variant_iter_next(updated.get(), "(i@a{sv})", &id, &raw_props);
  const GVariantPtr props(raw_props);
  EXPECT_EQ(id, first.children[0].id);
  const gchar* label = nullptr;
  EXPECT_TRUE(g_variant_lookup(props.get(), "label", "&s", &label));
  EXPECT_STREQ(label, "renamed");
  // A host's menu gives a screen reader the name it was first given, unless it is told the new one.
  const gchar* description = nullptr;
  EXPECT_TRUE(g_variant_lookup(props.get(), "accessible-desc", "&s", &description));
  EXPECT_STREQ(description, "renamed");
  EXPECT_TRUE(GVariantPtr(g_variant_lookup_value(props.get(), "shortcut", nullptr)));
  // The entry has no icon, and says so; it has a shortcut now.
  const GVariantPtr gone(g_variant_iter_next_value(removed.get()));
  EXPECT_EQ(GCharPtr(g_variant_print(gone.get(), FALSE)).get(),
            "(" + std::to_string(id) + ", ['icon-data'])");
  EXPECT_EQ(layout().first, revision) << "a change of fields lays nothing out again";

  more->items.push_back(item(ItemKind::normal, "added"));
  menu.changed(*more);
  std::tie(name, parameters) = next_signal();
  ASSERT_EQ(name, "LayoutUpdated");
  const auto [grown_revision, grown] = layout();
  EXPECT_GT(grown_revision, revision);
  EXPECT_EQ(GCharPtr(g_variant_print(parameters.get(), FALSE)).get(),
            "(" + std::to_string(grown_revision) + ", 0)");
  EXPECT_EQ(grown.children.at(1).children.at(1).label, "added");
}

// Three copies of a full submenu: each passed the bound where it was added, together they show
// more than a menu may.
std::shared_ptr<MenuItem> grown_menu(std::size_t label_bytes) {
  auto shared = item(ItemKind::submenu, "shared");
  for (std::size_t n = 0; n < kMaxMenuItems; ++n) {
    shared->items.push_back(item(ItemKind::normal, std::string(label_bytes, 'x')));
  }
  return item(ItemKind::menu, "", {shared, shared, shared, item(ItemKind::normal, "quit")});
}

TEST_F(TrayMenuTest, AMenuGrownPastItsBoundsIsLaidOutCutShortWithItsOwnItemsWhole) {
  menu.show(grown_menu(1));
  const auto [revision, root] = layout();
  EXPECT_EQ(root.count(), kMaxShownEntries);
  ASSERT_EQ(root.children.size(), 4U);
  EXPECT_EQ(root.children[3].label, "quit");
  EXPECT_TRUE(root.children[2].children.empty());
}

TEST_F(TrayMenuTest, ALayoutLargerThanAMessageToTheTrayIsRefusedAndSmallerPartsStillAnswer) {
  menu.show(grown_menu(kMaxMenuText));
  const auto whole =
      call_menu("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error(),
            "org.freedesktop.DBus.Error.LimitsExceeded: the menu is larger than a message to the "
            "tray may be");
  const auto [revision, top] = layout(0, 1);
  ASSERT_EQ(top.children.size(), 4U);
  EXPECT_TRUE(top.children[0].children.empty());
}

TEST_F(TrayMenuTest, ClicksReachThePageOnceAndWrongIdsAreRefused) {
  events.attach("main", [this](std::string message) { seen_events.push_back(std::move(message)); });
  ASSERT_TRUE(events.listen(Events::Scope::event, "main", std::string(kMenuEvent), 1));
  const auto check = item(ItemKind::check, "auto");
  const auto more = item(ItemKind::submenu, "more", {item(ItemKind::normal, "inner")});
  menu.show(item(ItemKind::menu, "", {item(ItemKind::normal, "hello"), check, more}));
  const auto [revision, root] = layout();
  const std::int32_t hello = root.children.at(0).id;
  const std::int32_t auto_id = root.children.at(1).id;

  // A submenu's click and other events do nothing; of a group, the first click counts.
  ASSERT_TRUE(call_menu("Event", g_variant_new("(isvu)", root.children.at(2).id, "clicked",
                                               g_variant_new_int32(0), 0U)));
  ASSERT_TRUE(
      call_menu("Event", g_variant_new("(isvu)", hello, "hovered", g_variant_new_int32(0), 0U)));
  GVariantBuilder group;
  g_variant_builder_init(&group, G_VARIANT_TYPE("a(isvu)"));
  g_variant_builder_add(&group, "(isvu)", auto_id, "clicked", g_variant_new_int32(0), 0U);
  g_variant_builder_add(&group, "(isvu)", hello, "clicked", g_variant_new_int32(0), 0U);
  ASSERT_TRUE(call_menu("EventGroup", g_variant_new("(a(isvu))", &group)));
  ASSERT_TRUE(until([&] { return !seen_events.empty(); }));
  ASSERT_TRUE(
      call_menu("Event", g_variant_new("(isvu)", hello, "clicked", g_variant_new_int32(0), 0U)));
  ASSERT_TRUE(until([&] { return seen_events.size() == 2; }));
  EXPECT_NE(seen_events[0].find(R"("payload":{"id":"auto"})"), std::string::npos) << seen_events[0];
  EXPECT_NE(seen_events[1].find(R"("payload":{"id":"hello"})"), std::string::npos)
      << seen_events[1];
  EXPECT_TRUE(check->checked);

  struct Case {
    const char* method;
    GVariant* parameters;
    std::string error;  // how its text starts
  };
  const std::vector<Case> cases = {
      {"GetLayout", g_variant_new("(ii@as)", 9999, -1, g_variant_new_strv(nullptr, 0)),
       "org.freedesktop.DBus.Error.InvalidArgs: no such entry"},
      {"GetProperty", g_variant_new("(is)", 9999, "label"),
       "org.freedesktop.DBus.Error.InvalidArgs: no such property"},
      {"GetProperty", g_variant_new("(is)", hello, "no-such"),
       "org.freedesktop.DBus.Error.InvalidArgs: no such property"},
      {"GetLayout", g_variant_new("(s)", "wrong"), "org.freedesktop.DBus.Error.InvalidArgs: "},
  };
  for (const auto& c : cases) {
    const auto reply = call_menu(c.method, c.parameters);
    ASSERT_FALSE(reply) << c.method;
    EXPECT_TRUE(reply.error().starts_with(c.error)) << reply.error();
  }
  const auto label = call_menu("GetProperty", g_variant_new("(is)", hello, "label"));
  ASSERT_TRUE(label) << label.error();
  EXPECT_STREQ(GCharPtr(g_variant_print(label->get(), FALSE)).get(), "(<'hello'>,)");
}

GVariant* ids(const std::vector<std::int32_t>& values) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, values.data(), values.size(),
                                   sizeof(std::int32_t));
}

GVariant* clicks(const std::vector<std::int32_t>& values) {
  GVariantBuilder group;
  g_variant_builder_init(&group, G_VARIANT_TYPE("a(isvu)"));
  for (const auto id : values) {
    g_variant_builder_add(&group, "(isvu)", id, "clicked", g_variant_new_int32(0), 0U);
  }
  return g_variant_builder_end(&group);
}

// What a stale or buggy tray may send: each is answered, none reaches the page.
TEST_F(TrayMenuTest, CallsOnUnknownOrDisabledEntriesAreRefusedAndReachNothing) {
  events.attach("main", [this](std::string message) { seen_events.push_back(std::move(message)); });
  ASSERT_TRUE(events.listen(Events::Scope::event, "main", std::string(kMenuEvent), 1));
  const auto off = item(ItemKind::check, "off");
  off->enabled = false;
  menu.show(item(ItemKind::menu, "", {item(ItemKind::normal, "hello"), off}));
  const auto [revision, root] = layout();
  const std::int32_t hello = root.children.at(0).id;
  const std::int32_t disabled = root.children.at(1).id;
  const std::string hello_text = std::to_string(hello);
  const std::string disabled_text = std::to_string(disabled);

  struct Case {
    const char* method;
    GVariant* parameters;
    std::string answer;  // the printed reply, or the error's text
  };
  const std::vector<Case> cases = {
      {"Event", g_variant_new("(isvu)", disabled, "clicked", g_variant_new_int32(0), 0U),
       "org.freedesktop.DBus.Error.InvalidArgs: the entry is disabled"},
      {"Event", g_variant_new("(isvu)", 9999, "clicked", g_variant_new_int32(0), 0U),
       "org.freedesktop.DBus.Error.InvalidArgs: no such entry"},
      {"Event", g_variant_new("(isvu)", 9999, "hovered", g_variant_new_int32(0), 0U),
       "org.freedesktop.DBus.Error.InvalidArgs: no such entry"},
      {"AboutToShow", g_variant_new("(i)", 9999),
       "org.freedesktop.DBus.Error.InvalidArgs: no such entry"},
      {"EventGroup", g_variant_new("(@a(isvu))", clicks({disabled, 9999, 9999})),
       "([" + disabled_text + ", 9999],)"},
      {"EventGroup", g_variant_new("(@a(isvu))", clicks({9999, disabled, hello, 9999, 9998})),
       "([" + disabled_text + ", 9998, 9999],)"},
      {"AboutToShowGroup", g_variant_new("(@ai)", ids({hello, 9999, 9999, 0})), "([], [9999])"},
      {"GetGroupProperties",
       g_variant_new("(@ai@as)", ids({hello, 9999, hello}), g_variant_new_strv(nullptr, 0)),
       "([(" + hello_text +
           ", {'label': <'hello'>, 'accessible-desc': <'hello'>, 'enabled': <true>})],)"},
  };
  for (const auto& c : cases) {
    const auto reply = call_menu(c.method, c.parameters);
    EXPECT_EQ(
        reply ? std::string(GCharPtr(g_variant_print(reply->get(), FALSE)).get()) : reply.error(),
        c.answer)
        << c.method;
  }
  // The one enabled click of the group is the only one the page sees.
  ASSERT_TRUE(until([&] { return !seen_events.empty(); }));
  ASSERT_TRUE(
      call_menu("GetLayout", g_variant_new("(ii@as)", 0, 0, g_variant_new_strv(nullptr, 0))));
  EXPECT_EQ(seen_events.size(), 1U);
  EXPECT_NE(seen_events[0].find(R"("payload":{"id":"hello"})"), std::string::npos)
      << seen_events[0];
  EXPECT_FALSE(off->checked);
}

// A million copies of one id are answered with that entry once, in one small reply, and the
// connection stays.
TEST_F(TrayMenuTest, AGroupCallOfAMillionCopiesOfOneIdIsAnsweredOnce) {
  menu.show(item(ItemKind::menu, "", {item(ItemKind::normal, "hello")}));
  const std::int32_t hello = layout().second.children.at(0).id;
  const std::vector<std::int32_t> copies(1'000'000, hello);
  const auto reply = call_menu(
      "GetGroupProperties", g_variant_new("(@ai@as)", ids(copies), g_variant_new_strv(nullptr, 0)));
  ASSERT_TRUE(reply) << reply.error();
  const GVariantPtr entries(g_variant_get_child_value(reply->get(), 0));
  EXPECT_EQ(g_variant_n_children(entries.get()), 1U);
  EXPECT_LT(g_variant_get_size(reply->get()), 100U);
  EXPECT_TRUE(layout().second.children.size() == 1);
}

// Every entry named once, each with a long label: more than a message to the tray may hold.
TEST_F(TrayMenuTest, AGroupAnswerLargerThanAMessageToTheTrayIsRefused) {
  menu.show(grown_menu(kMaxMenuText));
  std::vector<std::int32_t> all;
  for (std::int32_t id = 0; id < 2 * std::int32_t(kMaxShownEntries) + 2; ++id) all.push_back(id);
  const auto reply = call_menu("GetGroupProperties",
                               g_variant_new("(@ai@as)", ids(all), g_variant_new_strv(nullptr, 0)));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(),
            "org.freedesktop.DBus.Error.LimitsExceeded: the entries are more than a message to "
            "the tray may hold");
}

}  // namespace
}  // namespace shell::gtk
