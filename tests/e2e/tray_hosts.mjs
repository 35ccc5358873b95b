// The tray hosts the tray suite runs against (ORVANE_TRAY_HOST names one; see tray.test.mjs), each
// on the session's own bus and display. An entry says how to start the host: prepare() starts once
// what a desktop's session runs beside it and answers what start() is given; start() starts the
// host itself and answers the processes that own the watcher's name and draw the items, which the
// restart test ends by PID before it calls start() again. A host that shows a screen reader its
// menus and tooltips has `view`: the pointer button that opens an item's menu; one whose watcher
// keeps closed items listed has `keepsClosedItems`.
import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";

// One panel along the top of the screen, holding one Status Tray.
const xfcePanelChannel = `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
`;

export const trayHosts = {
  // A watcher and a bar that draws its items, as separate programs. GTK 3 cannot place a bar on
  // Wayland: there the bar is drawn on the X display the compositor is drawn into, in front of it.
  "status-notifier-watcher": {
    async start({ session, helper, watcherOwned }) {
      const watcher = helper("status-notifier-watcher", ["--log-level", "DEBUG"]);
      await watcherOwned();
      const bar = helper("gtk-sni-tray-standalone", ["--bottom"],
        session.desktop?.wayland ? { DISPLAY: session.display.display, GDK_BACKEND: "x11", WAYLAND_DISPLAY: "" } : {});
      return [watcher, bar];
    },
  },

  // Xfce's panel with its Status Tray, which is the session's watcher as well as its host. The
  // panel reads its configuration through xfconfd, from a private configuration folder; the tray
  // runs in a plugin process of its own (wrapper-2.0), which ends with the panel.
  "xfce4-panel": {
    async prepare({ output, helper, nameOwned }) {
      const home = path.join(output, "xfce4-panel-home");
      await rm(home, { recursive: true, force: true });
      const channels = path.join(home, ".config/xfce4/xfconf/xfce-perchannel-xml");
      await mkdir(channels, { recursive: true });
      await writeFile(path.join(channels, "xfce4-panel.xml"), xfcePanelChannel);
      // The session turns GTK's accessibility bridge off for the app; the panel keeps it, so that
      // a screen reader can read its menus.
      const env = { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"), NO_AT_BRIDGE: "0" };
      // The bus has no activatable services: what a session would start on demand starts here.
      helper("/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"]);
      await nameOwned("org.a11y.Bus");
      helper("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd", [], env);
      await nameOwned("org.xfce.Xfconf");
      return env;
    },
    async start({ helper, watcherOwned }, env) {
      const panel = helper("xfce4-panel", ["--sm-client-disable"], env);
      await watcherOwned();
      return [panel];
    },
    view: { menuButton: 3 },
    // Of a hundred icons closed at once, after their names are gone, the panel 4.18 keeps a few
    // listed for good (about one run in three here) while its own items fail under it: it logs
    // criticals of sn_item_invalidate and of g_dbus_proxy_new as they go.
    keepsClosedItems: true,
  },
};
