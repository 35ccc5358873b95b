// Menus and the tray icon against a real tray: a StatusNotifierWatcher and a host that draws the
// items on the virtual display, on a private session bus of the test's own with a desktop's message
// limit (dbus-daemon's default of 32 MiB). Checked over the bus (as the host reads the item), on
// screen, through the host's own menus and tooltips where it shows them to a screen reader or a
// person can pick from them, and through the page's events. On bare Xvfb, or on the desktop
// ORVANE_DESKTOP names (see desktops.mjs), with the host ORVANE_TRAY_HOST names, else the
// desktop's own tray where it has one, else a watcher and a bar of their own (see tray_hosts.mjs).
// The tests share one app and run in the order written, each on what the earlier ones left: the
// first makes an icon, before there is a tray where the desktop has none, the third starts the
// tray and finds that icon, the seventh restarts the host the third started, the eighth makes the
// icon a VPN client's tray shows, and the last ends the app, through a Quit entry where the host's
// menu can be picked from.
// The host restarts after the tests that make and close many icons, so that the VPN client's icon
// meets a host that has just started, as at a session's start.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { openSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { boxOf, screenshot } from "./desktops.mjs";
import { geometry, required, run, startSession, until, untilSettled } from "./harness.mjs";
import { trayHosts } from "./tray_hosts.mjs";

const output = required("ORVANE_E2E_OUTPUT");
const desktopName = process.env.ORVANE_DESKTOP;
const hostName = process.env.ORVANE_TRAY_HOST ?? (trayHosts[desktopName] ? desktopName : "status-notifier-watcher");
const host = trayHosts[hostName];
assert.ok(host, `ORVANE_TRAY_HOST names no tray host of tray_hosts.mjs: ${hostName}`);
const watcherName = "org.kde.StatusNotifierWatcher";
const accessibleEvents = fileURLToPath(new URL("tools/accessible_events.py", import.meta.url));

let session;
let env;
let page;
let app;
let bus;
let hostTools;
let prepared;
let hostProcesses;
let view;
let menuEventsSeen;
let earlyRid;

const gdbus = (...args) => run("gdbus", args, env);
const ok = async (script) => {
  const outcome = await page.settle(script);
  assert.ok(outcome.ok, outcome.error);
  return outcome.value;
};
// A file of this run in the output folder, which the tray suites on other desktops and hosts share
// as they run side by side: named by the desktop and host as well.
const ownFile = (name, extension) =>
  path.join(output, [name, desktopName, process.env.ORVANE_TRAY_HOST].filter(Boolean).join("-") + extension);
// Each helper's output goes to <name>.log beside the screenshot, for a run that fails.
function helper(program, args = [], extraEnv = {}) {
  const log = openSync(ownFile(path.basename(program), ".log"), "w");
  return session.spawn(program, args, { env: { ...session.env, ...extraEnv }, stdio: ["ignore", log, log] });
}

const watcherObject = ["--session", "--dest", watcherName, "--object-path", "/StatusNotifierWatcher"];
const watcherOwned = () => gdbus("wait", "--session", "--timeout", "15", watcherName);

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
    const found = given ?? (host.itemPath ? await host.itemPath(hostTools, name) : "/StatusNotifierItem");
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
    // A watcher may announce an item by its bus name and path: the name is what comes before it.
    names: (signal) => [...text.matchAll(new RegExp(`\\.${signal} \\('([^'/]+)`, "g"))].map(([, name]) => name),
  };
}

// The menu events hosts send to items from the first call on, until the session ends: count(kind)
// answers how many of `kind` ("opened", "closed", "clicked") so far.
async function menuEvents() {
  menuEventsSeen ??= (async () => {
    const monitor = session.spawn("stdbuf", ["-oL", "dbus-monitor", "--address", bus.address,
      "type='method_call',interface='com.canonical.dbusmenu',member='Event'"], { stdio: ["ignore", "pipe", "ignore"] });
    let text = "";
    monitor.stdout.on("data", (chunk) => (text += chunk));
    // dbus-monitor's own name is the first it prints, once its match rule is in place.
    await until("the monitor of menu events", () => text.includes("NameAcquired"));
    return { count: (kind) => text.split(`string "${kind}"`).length - 1 };
  })();
  return menuEventsSeen;
}

// What `step` answers; where it fails, the screen is left beside the logs.
async function orScreenshot(step) {
  try {
    return await step;
  } catch (error) {
    const shot = ownFile("tray-failed", ".png");
    await run("import", ["-window", "root", shot], session.xenv);
    assert.fail(`${error.message}: see ${shot}`);
  }
}

// The host's processes, started with the tools its entry uses; stopHost ends them by PID.
async function startHost() {
  hostProcesses = await host.start(hostTools, prepared);
}
async function stopHost() {
  for (const child of hostProcesses.reverse()) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    process.kill(child.pid, "SIGTERM");
    await once(child, "exit");
  }
  await until("the watcher gone", async () => !(await gdbus("call", "--session", "--dest", "org.freedesktop.DBus",
    "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", watcherName)).includes("true"));
}

// What the host shows and hides from now on, as a screen reader learns it (see
// tools/accessible_events.py): next(since, matches) answers the first accessible after the count()
// of an earlier moment that came on screen or left it and `matches`, or null.
async function hostView() {
  const listener = session.spawn("/usr/bin/python3", [accessibleEvents], { stdio: ["ignore", "pipe", "inherit"] });
  const events = [];
  let text = "";
  listener.stdout.on("data", (chunk) => {
    text += chunk;
    const lines = text.split("\n");
    text = lines.pop();
    events.push(...lines.map((line) => JSON.parse(line)));
  });
  await until("the screen reader's view", () => events.length > 0);
  return {
    count: () => events.length,
    next: (since, matches) => events.slice(since).find(matches) ?? null,
  };
}
const menuRoles = new Set(["menu item", "check menu item", "radio menu item", "separator"]);
const isMenuEntry = ({ role }) => menuRoles.has(role);
// Opens the icon's menu in the host with the real pointer; answers its entries once `name` is one.
async function openHostMenu(icon, name) {
  const opened = view.count();
  await pointer("mousemove", ...centre(icon), "click", String(host.view.menuButton));
  return (await until(`the host's menu with ${name}`, () =>
    view.next(opened, (event) =>
      event.shown && isMenuEntry(event) && event.entries.some((entry) => entry.name === name)))).entries;
}
const entryCentre = (entries, name) => centre(entries.find((entry) => entry.name === name).place);
// Chooses the entry `name` of the open menu with the real pointer, and waits for the menu to close.
async function chooseInHostMenu(entries, name) {
  const chosen = view.count();
  await pointer("mousemove", ...entryCentre(entries, name), "click", "1");
  await until("the host's menu closed", () =>
    view.next(chosen, (event) => !event.shown && isMenuEntry(event) && event.name === name));
}
// The X screen's visible top-level windows: a tooltip or menu is one of them while it shows.
const topWindows = async () =>
  (await run("xdotool", ["search", "--onlyvisible", "--maxdepth", "1", "--name", ""], session.xenv).catch(() => ""))
    .split("\n").filter(Boolean);
const entryNames = (entries) => entries.map(({ role, name }) => (role === "separator" ? "-" : name));
const enabled = (entries, name) => entries.find((entry) => entry.name === name)?.states.includes("sensitive");
const centre = ({ x, y, width, height }) => [String(x + Math.floor(width / 2)), String(y + Math.floor(height / 2))];
const pointer = (...args) => run("xdotool", args.map(String), session.xenv);

// A pixel of colour `rgb` where the host draws icons, as it draws a picture of it scaled (or a
// little translucent).
const slack = host.translucent ? 32 : 8;
const near = ([r, g, b]) => (pixel, x, y) =>
  (host.drawsIn?.(hostTools, x, y) ?? true) &&
  Math.abs(pixel.r - r) < slack && Math.abs(pixel.g - g) < slack && Math.abs(pixel.b - b) < slack;
// Where the host draws a picture of colour `rgb`, once it does and the drawing has settled (a bar
// may draw it in parts); the screenshot is saved on failure.
const drawnIcon = (rgb, what) =>
  orScreenshot(untilSettled(what, async () => {
    const box = boxOf(await screenshot(session), near(rgb));
    return box && box.width >= 8 && box.height >= 8 && JSON.stringify(box);
  }, 20000).then(JSON.parse));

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
  const config = ownFile("tray-bus", ".conf");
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
  // What the host entries work with (see tray_hosts.mjs).
  hostTools = {
    session,
    output,
    helper,
    gdbus,
    watcherName,
    watcherObject,
    nameOwned: (name) => gdbus("wait", "--session", "--timeout", "15", name),
    watcherOwned,
    drawnIcon,
    menuEvents,
    orScreenshot,
    pointer,
    screenshot,
    until,
  };
  prepared = await host.prepare?.(hostTools);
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
  if (session?.compositor?.log) writeFileSync(ownFile("compositor", ".log"), session.compositor.log());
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
      const shot = ownFile("menu", ".png");
      await run("import", ["-window", "root", shot], session.xenv);
      assert.fail(`${error.message} at ${JSON.stringify(row)}: see ${shot}`);
    });
  await run("xdotool", ["mousemove", String(row.x), String(row.y), "click", "1"], session.xenv);
  const seen = await until("the chosen item's event", () =>
    ok(`return seen.find(([kind]) => kind === "menu") ?? null;`));
  assert.deepEqual(seen, ["menu", { id: "second" }]);
});

test("the tray icon reaches the desktop's tray with its icon, tooltip, title and menu", async () => {
  // A screen reader runs from the start where the host serves one, as for a person who uses one:
  // the host is slower then, and answers registrations late.
  if (host.view) view = await hostView();
  await startHost();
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
  await drawnIcon([230, 20, 200], "our icon on the screen");
  await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(20, 200, 60, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    await orvane.invoke("tray.set_icon", { rid: ${rid}, icon });
  `);
  await drawnIcon([20, 200, 60], "our icon in its new colour");

  // A menu item picked in the host, and a click on the icon, reach the page. Where a person can
  // pick it, the page's change of the menu reaches what the host shows: a disabled entry is passed over.
  const helloId = layout.match(/\((\d+), \{'label': <'Say hello'>/)[1];
  if (host.pick) {
    // The host passes the choice on as the menu closes, after the key press has returned.
    await host.pick(hostTools, [20, 200, 60], 1);
    await until("the picked entry in the page", () =>
      ok(`return seen.some(([kind, payload]) => kind === "menu" && payload.id === "hello");`));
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
    await host.pick(hostTools, [20, 200, 60], 1);
    const picked = await until("the entry picked after the change", () =>
      ok(`return seen.slice(${earlier}).find(([kind]) => kind === "menu") ?? null;`));
    assert.deepEqual(picked, ["menu", { id: "auto" }]);
  }

  // Closing the icon hides it from the tray.
  await ok(`await orvane.invoke("resources.close", { rid: ${rid} });`);
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "vpn" });`), null);
});

test("closed icons leave the watcher: each icon has a bus name of its own and gives it back",
  { skip: host.keepsClosedItems && `${hostName} keeps some of the icons closed at once listed` }, async () => {
  const earlier = new Set((await registeredNames()).map(([name]) => name));
  // An icon an earlier test closed may leave the watcher meanwhile: only the ones made here count.
  const stillOpen = async () => (await registeredNames()).every(([name]) => earlier.has(name));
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

// The colours of a VPN client's states, as its page draws them.
const connecting = [232, 163, 23];
const connected = [34, 170, 96];
// Icons of neither.
const back = [40, 90, 220];
const last = [150, 60, 250];

test("the icon comes back when the host starts again", async () => {
  await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(...${JSON.stringify(back)}, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    const [item] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "again", text: "Again" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [item] });
    await orvane.invoke("tray.new", { id: "back", icon, tooltip: "back", menu });
  `);
  const [first] = await until("the icon in the watcher", () => itemWithId("back"));
  await drawnIcon(back, "the icon drawn");
  if (host.restart) {
    await host.restart(hostTools);
  } else {
    await stopHost();
    await until("the icon no longer drawn", async () => !boxOf(await screenshot(session), near(back)));
    await startHost();
  }
  const [again] = await until("the icon in the new watcher", () => itemWithId("back"));
  assert.equal(again, first);
  await drawnIcon(back, "the icon drawn again");
});

test("the host draws a VPN client's icon in the colour of its state, and follows the state", async () => {
  await ok(`
    const square = async ([r, g, b]) => {
      const pixels = [];
      for (let at = 0; at < 32 * 32; at++) pixels.push(r, g, b, 255);
      return orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    };
    window.vpn = {
      connecting: await square(${JSON.stringify(connecting)}),
      connected: await square(${JSON.stringify(connected)}),
    };
    [vpn.connect] = await orvane.invoke("menu.new",
      { kind: "MenuItem", id: "connect", text: "Connect to Frankfurt", enabled: false });
    [vpn.disconnect] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "disconnect", text: "Disconnect" });
    const [line] = await orvane.invoke("menu.new", { kind: "Predefined", item: "Separator" });
    const [quit] = await orvane.invoke("menu.new", { kind: "Predefined", item: "Quit", text: "Quit Orvane VPN" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [vpn.connect, vpn.disconnect, line, quit] });
    [vpn.tray] = await orvane.invoke("tray.new", {
      id: "orvane-vpn", icon: vpn.connecting, tooltip: "Orvane VPN: Connecting", title: "Orvane VPN", menu,
      showMenuOnLeftClick: false,
    });
  `);
  const drawn = await drawnIcon(connecting, "the icon in the colour of connecting");
  await ok(`
    await orvane.invoke("tray.set_icon", { rid: vpn.tray, icon: vpn.connected });
    await orvane.invoke("tray.set_tooltip", { rid: vpn.tray, tooltip: "Orvane VPN: Connected, Frankfurt" });
  `);
  assert.deepEqual(await drawnIcon(connected, "the icon in the colour of connected"), drawn);
});

test("the host's tooltip and menu show the icon's, and carry choices to the page and changes to the menu",
  { skip: !host.view && `${hostName} shows no screen reader its menus and tooltips` }, async () => {
  const icon = await drawnIcon(connected, "the icon");
  // The real pointer on the icon: the host draws the tooltip beside it in a window of its own, and
  // names it to a screen reader as it takes it down when the pointer leaves.
  const away = [String(session.display.size.width / 2), String(session.display.size.height / 2)];
  await pointer("mousemove", ...away);
  const earlier = new Set(await topWindows());
  await pointer("mousemove", ...centre(icon));
  const tipWindow = await until("the host's tooltip drawn", async () =>
    (await topWindows()).find((window) => !earlier.has(window)));
  const tipPlace = await geometry(session.xenv, tipWindow);
  const shot = await screenshot(session);
  const tipColours = new Set();
  for (let y = tipPlace.y; y < tipPlace.y + tipPlace.height; y++) {
    for (let x = tipPlace.x; x < tipPlace.x + tipPlace.width; x++) {
      const { r, g, b } = shot.pixel(x, y);
      tipColours.add((r << 16) | (g << 8) | b);
    }
  }
  assert.ok(tipColours.size > 4, `the tooltip's window draws its text at ${JSON.stringify(tipPlace)}`);
  const left = view.count();
  await pointer("mousemove", ...away);
  const tooltip = await until("the host's tooltip taken down", () =>
    view.next(left, (event) => !event.shown && event.role === "tool tip"));
  assert.equal(tooltip.name, "Orvane VPN: Connected, Frankfurt");
  assert.deepEqual([tooltip.place.width, tooltip.place.height], [tipPlace.width, tipPlace.height]);

  const entries = await openHostMenu(icon, "Connect to Frankfurt");
  assert.deepEqual(entryNames(entries), ["Connect to Frankfurt", "Disconnect", "-", "Quit Orvane VPN"]);
  assert.deepEqual([enabled(entries, "Connect to Frankfurt"), enabled(entries, "Disconnect")], [false, true]);
  await chooseInHostMenu(entries, "Disconnect");

  // The page answers the choice by changing the menu; the host's menu shows the change.
  await until("the choice in the page", () => ok(`
    if (!seen.some(([kind, { id }]) => kind === "menu" && id === "disconnect")) return false;
    await orvane.invoke("menu.set_enabled", { rid: vpn.disconnect, enabled: false });
    await orvane.invoke("menu.set_text", { rid: vpn.connect, text: "Connect to Zurich" });
    await orvane.invoke("menu.set_enabled", { rid: vpn.connect, enabled: true });
    return true;
  `));
  const changed = await openHostMenu(icon, "Connect to Zurich");
  assert.deepEqual(entryNames(changed), ["Connect to Zurich", "Disconnect", "-", "Quit Orvane VPN"]);
  assert.deepEqual([enabled(changed, "Connect to Zurich"), enabled(changed, "Disconnect")], [true, false]);
  await chooseInHostMenu(changed, "Connect to Zurich");
  await until("the second choice in the page", () =>
    ok(`return seen.some(([kind, { id }]) => kind === "menu" && id === "connect");`));
});

// Where a person can pick from the host's menu, the app ends by its Quit entry.
test("the icon goes when the app ends: no ghost icon", async () => {
  assert.deepEqual(host.failures?.(hostTools) ?? [], [], "the host found no item broken");
  await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(...${JSON.stringify(last)}, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    const [quit] = await orvane.invoke("menu.new", { kind: "Predefined", item: "Quit", text: "Quit Orvane VPN" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [quit] });
    await orvane.invoke("tray.new", { id: "last", tooltip: "still here", icon, menu });
  `);
  await until("the item in the watcher", async () => (await registeredItems()).length > 0);
  if (host.view) {
    // Quit, chosen with the pointer in the VPN client's menu as a screen reader reads it.
    const entries = await openHostMenu(await drawnIcon(connected, "the icon"), "Quit Orvane VPN");
    await pointer("mousemove", ...entryCentre(entries, "Quit Orvane VPN"), "click", "1");
  } else if (host.pick) {
    await host.pick(hostTools, last, 1);
  }
  if (host.view || host.pick) {
    const { code, signal } = await app.exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
  }
  await app.stop();
  await until("the watcher to drop the item", async () => (await registeredItems()).length === 0);
  await until("the icon no longer drawn", async () => !boxOf(await screenshot(session), near(connected)));
});
