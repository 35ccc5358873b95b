// Menus and the tray icon against a real tray: a StatusNotifierWatcher and a host that draws the
// items on the virtual display, on a private session bus of the test's own with a desktop's message
// limit (dbus-daemon's default of 32 MiB). Checked over the bus (as the host reads the item), on
// screen, and through the page's events. On bare Xvfb, or on the desktop ORVANE_DESKTOP names (see
// desktops.mjs); the tray is the desktop's own where it has one (see trayHosts), else a watcher and
// a bar of their own.
// The tests share one app and run in the order written, each on what the earlier ones left: the
// first makes an icon, before there is a tray where the desktop has none, the third starts the tray
// and finds that icon, the fourth restarts the tray the third started, and the last ends the app.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { openSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import path from "node:path";
import { after, before, test } from "node:test";

import { boxOf, screenshot } from "./desktops.mjs";
import { required, run, startSession, until } from "./harness.mjs";

const output = required("ORVANE_E2E_OUTPUT");
const desktopName = process.env.ORVANE_DESKTOP;
const watcherName = "org.kde.StatusNotifierWatcher";

let session;
let env;
let page;
let app;
let bus;
let earlyRid;

const gdbus = (...args) => run("gdbus", args, env);
const ok = async (script) => {
  const outcome = await page.settle(script);
  assert.ok(outcome.ok, outcome.error);
  return outcome.value;
};
// Each helper's output goes to <name>.log beside the screenshot, for a run that fails.
function helper(program, args = [], extraEnv = {}) {
  const log = openSync(path.join(output, `${program}.log`), "w");
  return session.spawn(program, args, { env: { ...session.env, ...extraEnv }, stdio: ["ignore", log, log] });
}

const watcherObject = ["--session", "--dest", watcherName, "--object-path", "/StatusNotifierWatcher"];
const xdotool = (...args) => run("xdotool", args.map(String), session.xenv);
const watcherUp = () => gdbus("wait", "--session", "--timeout", "15", watcherName);

// The tray hosts: how each starts and starts again, where its watcher has an item (one that
// lists names alone means the protocol's default path), where it draws icons, and, where a
// person can, how one picks an entry of the menu of the icon drawn in `colour` (`down` the Down
// presses from the menu's top). failures() answers what the host logged about broken items.
const trayHosts = {
  // status-notifier-watcher and a bar, gtk-sni-tray's, at the bottom of the screen.
  standalone: () => {
    let watcher;
    const startWatcher = async () => {
      watcher = helper("status-notifier-watcher", ["--log-level", "DEBUG"]);
      await watcherUp();
    };
    return {
      start: async () => {
        await startWatcher();
        // GTK 3 cannot place a bar on Wayland: there the host draws its bar on the X display the
        // compositor is drawn into, in front of it.
        helper("gtk-sni-tray-standalone", ["--bottom"],
          session.desktop?.wayland ? { DISPLAY: session.display.display, GDK_BACKEND: "x11", WAYLAND_DISPLAY: "" } : {});
      },
      restart: async () => {
        process.kill(watcher.pid, "SIGTERM");
        await once(watcher, "exit");
        await until("the watcher gone", async () => !(await gdbus("call", "--session", "--dest", "org.freedesktop.DBus",
          "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", watcherName)).includes("true"));
        await startWatcher();
      },
      // This watcher gives the path on request, which an item that has just gone no longer has.
      itemPath: async (name) => (await gdbus("call", ...watcherObject, "--method",
        `${watcherName}.GetObjectPathForItemName`, name).catch(() => "")).match(/'([^']+)'/)?.[1],
      drawsIn: () => true,
      failures: () => [],
    };
  },
  // The AppIndicator extension in GNOME Shell's top bar: its menus open on the secondary button.
  "gnome-shell": () => {
    let events;
    return {
      start: watcherUp,
      restart: async () => {
        await session.compositor.restart();
        await watcherUp();
      },
      itemPath: async () => "/StatusNotifierItem",
      drawsIn: (_x, y) => y < 32 * session.desktop.scale,
      pick: async (colour, down) => {
        events ??= await menuEvents();
        // The menu picked from before closed, so that this press opens it rather than closing it.
        await until("the icon's earlier menu closed", () => events.count("closed") >= events.count("opened"));
        const opened = events.count("opened");
        // The bar takes a press only where it has seen the pointer come: it lights the icon's place
        // up then. Icons shift as others come and go: the pointer follows ours until it is lit.
        const pointAtIcon = () => until(`our icon in ${colour} lit under the pointer`, async () => {
          const at = await iconOnScreen(colour);
          const middle = { x: Math.round(at.x + at.width / 2), y: Math.round(at.y + at.height / 2) };
          await xdotool("mousemove", middle.x, middle.y);
          const { r, g, b } = (await screenshot(session)).pixel(at.x - 3, middle.y);
          return r + g + b > 60;
        });
        // The host tells the item its menu opened once it has it open. A press that finds no menu
        // (an icon that moved, or a menu the host is reading anew, as it does once an icon is
        // ready) opens nothing: a person presses again.
        await orScreenshot((async () => {
          for (let press = 1; ; press++) {
            await pointAtIcon();
            await xdotool("click", 3);
            const open = await until("the icon's menu open", () => events.count("opened") > opened, 3000)
              .catch((error) => (press < 3 ? false : Promise.reject(error)));
            if (open) return;
          }
        })());
        for (let n = 0; n < down; n++) await xdotool("key", "Down");
        await xdotool("key", "Return");
      },
      // An item whose properties the extension lost as it read them.
      failures: () => session.compositor.log().match(/^.*AppIndicators.*Argument two may not be null.*$/gm) ?? [],
    };
  },
};
const host = (trayHosts[desktopName] ?? trayHosts.standalone)();

// The watcher's items as [bus name, object path or undefined]. Watchers list an item by its bus
// name, or by name and path.
async function registeredNames() {
  const text = await gdbus("call", ...watcherObject, "--method", "org.freedesktop.DBus.Properties.Get", watcherName,
    "RegisteredStatusNotifierItems");
  return [...text.matchAll(/'([^'/]+)(\/[^']*)?'/g)].map(([, name, given]) => [name, given]);
}

// The watcher's items as [bus name, object path].
async function registeredItems() {
  const items = [];
  for (const [name, given] of await registeredNames()) {
    const found = given ?? (await host.itemPath(name));
    if (found) items.push([name, found]);
  }
  return items;
}
async function itemProperty([name, objectPath], property) {
  return gdbus("call", "--session", "--dest", name, "--object-path", objectPath,
    "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", property);
}

// The items the watcher lists whose Id is `id`.
async function itemsWithId(id) {
  const found = [];
  for (const item of await registeredItems()) {
    const property = await itemProperty(item, "Id").catch(() => "");
    if (property.includes(`'${id}'`)) found.push(item);
  }
  return found;
}
const itemWithId = async (id) => (await itemsWithId(id))[0] ?? null;

// The watcher's signals from now on, until the session ends: names(signal) answers the bus names
// of those seen so far.
async function watcherSignals() {
  // Line by line: into a pipe, gdbus would keep the last signals in its buffer.
  const monitor = session.spawn("stdbuf", ["-oL", "gdbus", "monitor", "--session", "--dest", watcherName,
    "--object-path", "/StatusNotifierWatcher"], { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  monitor.stdout.on("data", (chunk) => (text += chunk));
  // Printed once the bus has answered the monitor, after it took its subscription.
  await until("the monitor of the watcher", () => text.includes(`The name ${watcherName} is owned by`));
  return {
    names: (signal) => [...text.matchAll(new RegExp(`\\.${signal} \\('([^']+)'`, "g"))].map(([, name]) => name),
  };
}

// The menu events hosts send to items from now on, until the session ends: count(kind) answers
// how many of `kind` ("opened", "closed", "clicked") so far.
async function menuEvents() {
  const monitor = session.spawn("stdbuf", ["-oL", "dbus-monitor", "--address", bus.address,
    "type='method_call',interface='com.canonical.dbusmenu',member='Event'"], { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  monitor.stdout.on("data", (chunk) => (text += chunk));
  // dbus-monitor's own name is the first it prints, once its match rule is in place.
  await until("the monitor of menu events", () => text.includes("NameAcquired"));
  return { count: (kind) => text.split(`string "${kind}"`).length - 1 };
}

// The box of our icon where the host draws icons, once it shows `colour`; a host may draw it a
// little translucent. A screenshot stays behind when it does not show.
async function iconOnScreen([r, g, b]) {
  const near = (p, x, y) => host.drawsIn(x, y) && Math.abs(p.r - r) <= 32 && Math.abs(p.g - g) <= 32 && Math.abs(p.b - b) <= 32;
  return orScreenshot(until(`our icon in ${r}, ${g}, ${b}`, async () => boxOf(await screenshot(session), near), 20000));
}

// What `step` answers; where it fails, the screen is left beside the logs.
async function orScreenshot(step) {
  try {
    return await step;
  } catch (error) {
    const shot = path.join(output, `tray${desktopName ? "-" + desktopName : ""}.png`);
    await run("import", ["-window", "root", shot], session.xenv);
    assert.fail(`${error.message}: see ${shot}`);
  }
}

const isPage = ({ r, g, b }) => r < 30 && b < 30 && g > 225;

// Where the page, painted green, starts on the screen: as the window says on X11; on Wayland,
// where a window cannot know it, read off a screenshot.
async function contentPlace() {
  await ok(`document.body.style.background = "#00ff00"; document.body.style.height = "100vh";`);
  const onScreen = await until("the green page", async () => boxOf(await screenshot(session), isPage));
  return session.desktop?.wayland ? onScreen : ok(`return await orvane.invoke("window.inner_position");`);
}

// A session bus as a desktop's is, with dbus-daemon's own limit on one message.
async function startBus() {
  const config = path.join(output, "tray-bus.conf");
  writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
  <limit name="max_message_size">33554432</limit>
</busconfig>
`);
  const child = spawn("dbus-daemon", ["--nofork", "--print-address=1", `--config-file=${config}`],
    { stdio: ["ignore", "pipe", "inherit"] });
  let text = "";
  for await (const chunk of child.stdout) {
    text += chunk;
    if (text.includes("\n")) break;
  }
  return { child, address: text.trim() };
}

// A PNG of one colour, `side` pixels square: small to send, large once decoded.
function solidPng(side, [r, g, b, a]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + side * 4);
  for (let x = 0; x < side; x++) row.set([r, g, b, a], 1 + x * 4);
  const rows = Buffer.concat(Array.from({ length: side }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

before(async () => {
  bus = await startBus();
  session = await startSession({ desktop: desktopName, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  ({ env } = session);
  ({ page, app } = await session.startDrivenApp());
  // The page's record of the events it gets.
  await ok(`
    window.seen = [];
    await orvane.listen("shell:menu", ({ payload }) => seen.push(["menu", payload]));
    await orvane.listen("shell:tray", ({ payload }) => seen.push(["tray", payload]));
  `);
});

after(async () => {
  // What a desktop's shell wrote, for a run that fails.
  if (session?.compositor?.log) writeFileSync(path.join(output, `${desktopName}.log`), session.compositor.log());
  await session?.stop();
  if (bus && bus.child.exitCode === null) {
    bus.child.kill("SIGTERM");
    await once(bus.child, "exit");
  }
});

// The interface makes its icon once, at start: it appears whenever a tray comes.
test("tray.new makes an icon, which waits for a tray where the desktop has none yet", async () => {
  const [rid, id] = await ok(`return await orvane.invoke("tray.new", { id: "early", tooltip: "early" });`);
  assert.equal(id, "early");
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "early" });`), rid);
  earlyRid = rid;
});

test("a popup menu shown over the window, and an item chosen with the pointer", async () => {
  await ok(`
    const [first] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "first", text: "First" });
    const [second] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "second", text: "Second" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [first, second] });
    await orvane.invoke("menu.popup", { rid: menu, at: { x: 100, y: 100 } });
  `);
  const place = await contentPlace();
  // Rows of a GTK menu are a little over 20 logical pixels high here: the second row sits near 35 down.
  const scale = await ok(`return await orvane.invoke("window.scale_factor");`);
  const row = { x: place.x + 100 + 30 * scale, y: place.y + 100 + 35 * scale };
  await until("the menu drawn over the page", async () => !isPage((await screenshot(session)).pixel(row.x, row.y)))
    .catch(async (error) => {
      const shot = path.join(output, `menu${desktopName ? "-" + desktopName : ""}.png`);
      await run("import", ["-window", "root", shot], session.xenv);
      assert.fail(`${error.message} at ${JSON.stringify(row)}: see ${shot}`);
    });
  await run("xdotool", ["mousemove", String(row.x), String(row.y), "click", "1"], session.xenv);
  const seen = await until("the chosen item's event", () =>
    ok(`return seen.find(([kind]) => kind === "menu") ?? null;`));
  assert.deepEqual(seen, ["menu", { id: "second" }]);
});

test("the tray icon reaches the desktop's tray with its icon, tooltip, title and menu", async () => {
  await host.start();
  const early = await until("the icon made before the tray came", () => itemWithId("early"));
  assert.match(early[0], /^org\.kde\.StatusNotifierItem-\d+-\d+$/);
  await ok(`await orvane.invoke("resources.close", { rid: ${earlyRid} });`);
  await until("the watcher to drop the closed icon", async () => (await itemsWithId("early")).length === 0);

  const [rid, id] = await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(230, 20, 200, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    const [hello] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "hello", text: "Say hello" });
    const [check] = await orvane.invoke("menu.new", { kind: "Check", id: "auto", text: "Auto", checked: true });
    const [line] = await orvane.invoke("menu.new", { kind: "Predefined", item: "Separator" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [hello, check, line] });
    window.trayMenu = menu;
    window.helloItem = hello;
    return await orvane.invoke("tray.new", {
      id: "vpn", icon, tooltip: "Disconnected", title: "Orvane VPN", menu, showMenuOnLeftClick: false,
    });
  `);
  assert.equal(id, "vpn");
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "vpn" });`), rid);

  const item = await until("the item in the watcher", () => itemWithId("vpn"));
  assert.match(await itemProperty(item, "Title"), /'Orvane VPN'/);
  assert.match(await itemProperty(item, "ToolTip"), /'Disconnected'/);
  assert.match(await itemProperty(item, "Status"), /'Active'/);
  // ARGB in network order: the first pixel is 255, 230, 20, 200.
  assert.match(await itemProperty(item, "IconPixmap"), /\(32, 32, \[byte 0xff, 0xe6, 0x14, 0xc8/);
  const menuPath = (await itemProperty(item, "Menu")).match(/objectpath '([^']+)'/)[1];
  const layout = await gdbus("call", "--session", "--dest", item[0], "--object-path", menuPath,
    "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []");
  assert.match(layout, /'label': <'Say hello'>/);
  assert.match(layout, /'toggle-state': <1>/);
  assert.match(layout, /'type': <'separator'>/);

  // Changes reach the bus at once.
  await ok(`await orvane.invoke("tray.set_tooltip", { rid: ${rid}, tooltip: "Connected, Frankfurt" });`);
  assert.match(await itemProperty(item, "ToolTip"), /'Connected, Frankfurt'/);

  // The host draws our icon: a screenshot shows its colour, and the new colour once the page
  // changes the icon, as its state does.
  await iconOnScreen([230, 20, 200]);
  await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(20, 200, 60, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    await orvane.invoke("tray.set_icon", { rid: ${rid}, icon });
  `);
  await iconOnScreen([20, 200, 60]);

  // A menu item picked in the host, and a click on the icon, reach the page. Where a person can
  // pick it, the page's change of the menu reaches what the host shows: a disabled entry is passed over.
  const helloId = layout.match(/\((\d+), \{'label': <'Say hello'>/)[1];
  if (host.pick) {
    await host.pick([20, 200, 60], 1);
  } else {
    await gdbus("call", "--session", "--dest", item[0], "--object-path", menuPath,
      "--method", "com.canonical.dbusmenu.Event", helloId, "clicked", "<0>", "0");
  }
  await gdbus("call", "--session", "--dest", item[0], "--object-path", item[1],
    "--method", "org.kde.StatusNotifierItem.Activate", "12", "34");
  const events = await until("the tray's events", async () => {
    const seen = await ok(`return seen.filter(([kind, payload]) => payload.id === "hello" || payload.id === "vpn");`);
    return seen.length >= 2 ? seen : null;
  });
  assert.deepEqual(events, [
    ["menu", { id: "hello" }],
    ["tray", { type: "Click", id: "vpn", button: "Left", buttonState: "Up", position: { x: 12, y: 34 } }],
  ]);
  if (host.pick) {
    const earlier = await ok(`
      await orvane.invoke("menu.set_enabled", { rid: helloItem, enabled: false });
      return seen.length;
    `);
    await host.pick([20, 200, 60], 1);
    const picked = await until("the entry picked after the change", () =>
      ok(`return seen.slice(${earlier}).find(([kind]) => kind === "menu") ?? null;`));
    assert.deepEqual(picked, ["menu", { id: "auto" }]);
  }

  // Closing the icon hides it from the tray.
  await ok(`await orvane.invoke("resources.close", { rid: ${rid} });`);
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "vpn" });`), null);
});

test("the icon comes back when the desktop's tray starts again", async () => {
  await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(240, 160, 20, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    const [item] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "again", text: "Again" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [item] });
    await orvane.invoke("tray.new", { id: "back", tooltip: "back", icon, menu });
  `);
  const [first] = await until("the icon in the watcher", () => itemWithId("back"));
  await iconOnScreen([240, 160, 20]);
  await host.restart();
  const [again] = await until("the icon in the new watcher", () => itemWithId("back"));
  assert.equal(again, first);
  await iconOnScreen([240, 160, 20]);
});

test("closed icons leave the watcher: each icon has a bus name of its own and gives it back", async () => {
  const earlier = new Set((await registeredNames()).map(([name]) => name));
  const stillOpen = async () => (await registeredNames()).length === earlier.size;
  const signals = await watcherSignals();
  // Closed at once, most icons go before they reach the watcher: none may stay behind.
  await ok(`
    for (let n = 0; n < 100; n++) {
      const [rid] = await orvane.invoke("tray.new", { id: "many-" + n });
      await orvane.invoke("resources.close", { rid });
    }
  `);
  await until("the watcher to list only the icons still open", stillOpen);

  // Kept open until the watcher lists and announces them all, each under a bus name of its own.
  const rids = await ok(`
    const rids = [];
    for (let n = 0; n < 100; n++) rids.push((await orvane.invoke("tray.new", { id: "kept-" + n }))[0]);
    return rids;
  `);
  const kept = await until("the watcher to list the 100 icons", async () => {
    const names = (await registeredNames()).map(([name]) => name).filter((name) => !earlier.has(name));
    return new Set(names).size === 100 && names;
  }, 20000);
  const announced = (signal) => {
    const seen = new Set(signals.names(signal));
    return kept.every((name) => seen.has(name));
  };
  await until("the watcher to announce the 100 icons", () => announced("StatusNotifierItemRegistered"));
  await ok(`for (const rid of ${JSON.stringify(rids)}) await orvane.invoke("resources.close", { rid });`);
  await until("the watcher to list only the icons still open", stillOpen);
  await until("the watcher to announce the 100 icons gone", () => announced("StatusNotifierItemUnregistered"));
});

test("a picture of the largest size reaches the tray at sizes that fit the bus", async () => {
  const png = [...solidPng(4096, [20, 200, 60, 255])];
  const [rid] = await ok(`
    const icon = await orvane.invoke("image.from_bytes", { bytes: ${JSON.stringify(png)} });
    return await orvane.invoke("tray.new", { id: "large", icon });
  `);
  const item = await until("the large icon in the watcher", () => itemWithId("large"));
  // Printed as text, the pixmaps take a few megabytes.
  const pixmaps = await new Promise((resolve, reject) => execFile("gdbus", ["call", "--session", "--dest", item[0],
    "--object-path", item[1], "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem",
    "IconPixmap"], { env, maxBuffer: 64 * 1024 * 1024 }, (error, stdout) => (error ? reject(error) : resolve(stdout))));
  assert.deepEqual([...pixmaps.matchAll(/\((\d+), (\d+), \[/g)].map(([, w, h]) => [Number(w), Number(h)]),
    [[32, 32], [64, 64], [128, 128], [256, 256]]);
  assert.match(pixmaps, /\(32, 32, \[byte 0xff, 0x14, 0xc8, 0x3c/);
  await ok(`await orvane.invoke("resources.close", { rid: ${rid} });`);
  assert.equal(typeof (await ok(`return await orvane.invoke("get_connection_status");`)).state, "string");
});

test("the tray's menu changes only where a menu it shows changed", async () => {
  const [rid, menuRid, unrelated, shownItem, submenu] = await ok(`
    const [unrelated] = await orvane.invoke("menu.new", { kind: "MenuItem", text: "Elsewhere" });
    const [shown] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "shown", text: "Shown" });
    const [inner] = await orvane.invoke("menu.new", { kind: "MenuItem", text: "Inner" });
    const [submenu] = await orvane.invoke("menu.new", { kind: "Submenu", text: "More", items: [inner] });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [shown, submenu] });
    const [rid] = await orvane.invoke("tray.new", { id: "partial", menu });
    return [rid, menu, unrelated, shown, submenu];
  `);
  const item = await until("the icon with a menu", () => itemWithId("partial"));
  const layout = () => gdbus("call", "--session", "--dest", item[0], "--object-path", "/MenuBar",
    "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []");
  const revision = (text) => Number(/^\(uint32 (\d+),/.exec(text)[1]);
  const first = await layout();

  await ok(`await orvane.invoke("menu.set_text", { rid: ${unrelated}, text: "Still elsewhere" });`);
  await ok(`await orvane.invoke("menu.set_text", { rid: ${shownItem}, text: "Renamed" });`);
  const renamed = await layout();
  assert.equal(revision(renamed), revision(first), "a change of fields lays nothing out again");
  assert.match(renamed, /'label': <'Renamed'>/);

  await ok(`
    const [added] = await orvane.invoke("menu.new", { kind: "MenuItem", text: "Added" });
    await orvane.invoke("menu.append", { rid: ${submenu}, items: [added] });
  `);
  const grown = await layout();
  assert.ok(revision(grown) > revision(first), "a menu that holds other items is laid out again");
  assert.match(grown, /'label': <'Added'>/);
  await ok(`await orvane.invoke("resources.close", { rid: ${rid} }); await orvane.invoke("resources.close", { rid: ${menuRid} });`);
});

// Where a person can pick from the host's menu, the app ends by its Quit entry.
test("the icon goes when the app ends: no ghost icon", async () => {
  assert.deepEqual(host.failures(), [], "the host found no item broken");
  await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(40, 120, 240, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    const [quit] = await orvane.invoke("menu.new", { kind: "Predefined", item: "Quit", text: "Quit Orvane VPN" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [quit] });
    await orvane.invoke("tray.new", { id: "last", tooltip: "still here", icon, menu });
  `);
  await until("the item in the watcher", async () => (await registeredItems()).length > 0);
  if (host.pick) {
    await host.pick([40, 120, 240], 1);
    const { code, signal } = await app.exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  }
  await app.stop();
  await until("the watcher to drop the item", async () => (await registeredItems()).length === 0);
});
