// The tray hosts the tray suite runs against (ORVANE_TRAY_HOST names one, else the desktop's own
// tray where it has one; see tray.test.mjs), each on the session's own bus and display. Every
// function of an entry is given the suite's tools first (hostTools in tray.test.mjs). An entry has:
// - prepare(): starts once what a desktop's session runs beside the host; answers what start() is
//   given after the tools.
// - start(): starts the host and answers the processes that own the watcher's name and draw the
//   items, which the restart test ends by PID before it calls start() again; a host that is the
//   desktop's own shell has restart() instead.
// - itemPath(name): where an item the watcher lists by name alone has its object; without it, the
//   protocol's default path.
// - drawsIn(x, y): whether the host draws icons at that place of the screen; everywhere without it.
//   A host that draws icons a little translucent is `translucent`.
// - view: a host that shows a screen reader its menus and tooltips: the pointer button that opens
//   an item's menu. pick(colour, down): picks, as a person does, an entry of the menu of the icon
//   drawn in `colour` (`down` the Down presses from the menu's top).
// - failures(): what the host logged about items it found broken.
// - keepsClosedItems: a watcher that keeps closed items listed.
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
    // This watcher gives the path on request, which an item that has just gone no longer has.
    itemPath: async ({ gdbus, watcherObject, watcherName }, name) =>
      (await gdbus("call", ...watcherObject, "--method", `${watcherName}.GetObjectPathForItemName`, name)
        .catch(() => "")).match(/'([^']+)'/)?.[1],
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

  // The AppIndicator extension in GNOME Shell's top bar, on the desktop of the same name (see
  // desktops.mjs): it is there from the session's start, and restarts with the shell. Its menus
  // open on the secondary button.
  "gnome-shell": {
    start: async ({ watcherOwned }) => {
      await watcherOwned();
      return [];
    },
    restart: async ({ session, watcherOwned }) => {
      await session.compositor.restart();
      await watcherOwned();
    },
    drawsIn: ({ session }, _x, y) => y < 32 * session.desktop.scale,
    translucent: true,
    async pick(tools, colour, down) {
      const { drawnIcon, menuEvents, orScreenshot, pointer, screenshot, session, until } = tools;
      const events = await menuEvents();
      // The menu picked from before closed, so that this press opens it rather than closing it.
      await until("the icon's earlier menu closed", () => events.count("closed") >= events.count("opened"));
      const opened = events.count("opened");
      // The bar takes a press only where it has seen the pointer come: it lights the icon's place
      // up then. Icons shift as others come and go: the pointer follows ours until it is lit.
      const pointAtIcon = () => until(`our icon in ${colour} lit under the pointer`, async () => {
        const at = await drawnIcon(colour, "our icon");
        const middle = { x: Math.round(at.x + at.width / 2), y: Math.round(at.y + at.height / 2) };
        await pointer("mousemove", middle.x, middle.y);
        const { r, g, b } = (await screenshot(session)).pixel(at.x - 3, middle.y);
        return r + g + b > 60;
      });
      // The host tells the item its menu opened once it has it open. A press that finds no menu
      // (an icon that moved, or a menu the host is reading anew, as it does once an icon is
      // ready) opens nothing: a person presses again.
      await orScreenshot((async () => {
        for (let press = 1; ; press++) {
          await pointAtIcon();
          await pointer("click", 3);
          const open = await until("the icon's menu open", () => events.count("opened") > opened, 3000)
            .catch((error) => (press < 3 ? false : Promise.reject(error)));
          if (open) return;
        }
      })());
      for (let n = 0; n < down; n++) await pointer("key", "Down");
      await pointer("key", "Return");
    },
    // An item whose properties the extension lost as it read them.
    failures: ({ session }) =>
      session.compositor.log().match(/^.*AppIndicators.*Argument two may not be null.*$/gm) ?? [],
  },
};
