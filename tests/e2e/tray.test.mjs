// Menus and the tray icon against a real tray: the desktop's StatusNotifierWatcher and a host that
// draws the items in a bar on the virtual display, both on the test's private session bus. Checked
// over the bus (as the host reads the item), on screen, and through the page's events.
import assert from "node:assert/strict";
import { openSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as pause } from "node:timers/promises";

import { geometry, required, run, startSession } from "./harness.mjs";

const output = required("ORVANE_E2E_OUTPUT");
const watcherName = "org.kde.StatusNotifierWatcher";

let session;
let env;
let page;
let app;
let window;

const gdbus = (...args) => run("gdbus", args, env);
async function until(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(100);
  }
}
const ok = async (script) => {
  const outcome = await page.settle(script);
  assert.ok(outcome.ok, outcome.error);
  return outcome.value;
};
// Each helper's output goes to <name>.log beside the screenshot, for a run that fails.
function helper(program, args = []) {
  const log = openSync(path.join(output, `${program}.log`), "w");
  return session.spawn(program, args, { stdio: ["ignore", log, log] });
}

// The watcher's items as [bus name, object path]. Watchers list an item by its bus name, or by
// name and path; this one gives the path on request.
async function registeredItems() {
  const watcher = ["--session", "--dest", watcherName, "--object-path", "/StatusNotifierWatcher"];
  const text = await gdbus("call", ...watcher, "--method", "org.freedesktop.DBus.Properties.Get", watcherName,
    "RegisteredStatusNotifierItems");
  const items = [];
  for (const [, name, given] of text.matchAll(/'([^'/]+)(\/[^']*)?'/g)) {
    const found = given ?? (await gdbus("call", ...watcher, "--method",
      `${watcherName}.GetObjectPathForItemName`, name)).match(/'([^']+)'/)[1];
    items.push([name, found]);
  }
  return items;
}
async function itemProperty([name, objectPath], property) {
  return gdbus("call", "--session", "--dest", name, "--object-path", objectPath,
    "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", property);
}

before(async () => {
  session = await startSession();
  ({ env } = session);
  ({ page, app, window } = await session.startDrivenApp());
  // The page's record of the events it gets.
  await ok(`
    window.seen = [];
    await orvane.listen("shell:menu", ({ payload }) => seen.push(["menu", payload]));
    await orvane.listen("shell:tray", ({ payload }) => seen.push(["tray", payload]));
  `);
});

after(() => session?.stop());

test("without a tray on the desktop, tray.new says so", async () => {
  const outcome = await page.settle(`return await orvane.invoke("tray.new", { id: "early" });`);
  assert.deepEqual(outcome, { ok: false, error: "the desktop has no tray: no StatusNotifierWatcher is on the session bus" });
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "early" });`), null);
});

test("a popup menu shown over the window, and an item chosen with the pointer", async () => {
  await ok(`
    const [first] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "first", text: "First" });
    const [second] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "second", text: "Second" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [first, second] });
    await orvane.invoke("menu.popup", { rid: menu, at: { x: 100, y: 100 } });
  `);
  const place = await geometry(env, window);
  await pause(500);
  // Rows of a GTK menu are a little over 20 pixels high here: the second row sits near 35 down.
  await run("xdotool", ["mousemove", String(place.x + 130), String(place.y + 100 + 35), "click", "1"], env);
  const seen = await until("the chosen item's event", () =>
    ok(`return seen.find(([kind]) => kind === "menu") ?? null;`));
  assert.deepEqual(seen, ["menu", { id: "second" }]);
});

test("the tray icon reaches the desktop's tray with its icon, tooltip, title and menu", async () => {
  helper("status-notifier-watcher", ["--log-level", "DEBUG"]);
  await gdbus("wait", "--session", "--timeout", "15", watcherName);
  helper("gtk-sni-tray-standalone", ["--bottom"]);
  await pause(1500);

  const [rid, id] = await ok(`
    const pixels = [];
    for (let at = 0; at < 32 * 32; at++) pixels.push(230, 20, 200, 255);
    const icon = await orvane.invoke("image.new", { rgba: pixels, width: 32, height: 32 });
    const [hello] = await orvane.invoke("menu.new", { kind: "MenuItem", id: "hello", text: "Say hello" });
    const [check] = await orvane.invoke("menu.new", { kind: "Check", id: "auto", text: "Auto", checked: true });
    const [line] = await orvane.invoke("menu.new", { kind: "Predefined", item: "Separator" });
    const [menu] = await orvane.invoke("menu.new", { kind: "Menu", items: [hello, check, line] });
    window.trayMenu = menu;
    return await orvane.invoke("tray.new", {
      id: "vpn", icon, tooltip: "Disconnected", title: "Orvane VPN", menu, showMenuOnLeftClick: false,
    });
  `);
  assert.equal(id, "vpn");
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "vpn" });`), rid);

  const item = await until("the item in the watcher", async () => (await registeredItems())[0]);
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

  // The host drew our icon in its bar: a screenshot shows its colour.
  const screenshot = path.join(output, "tray.png");
  await pause(1000);
  await run("import", ["-window", "root", screenshot], env);
  const histogram = await run("convert", [screenshot, "-format", "%c", "histogram:info:-"], env);
  assert.match(histogram, /\(\s*230,\s*20,\s*200/, `no pixel of our icon in ${screenshot}`);

  // A menu item picked in the host, and a click on the icon, reach the page.
  const helloId = layout.match(/\((\d+), \{'label': <'Say hello'>/)[1];
  await gdbus("call", "--session", "--dest", item[0], "--object-path", menuPath,
    "--method", "com.canonical.dbusmenu.Event", helloId, "clicked", "<0>", "0");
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

  // Closing the icon hides it from the tray.
  await ok(`await orvane.invoke("resources.close", { rid: ${rid} });`);
  assert.equal(await ok(`return await orvane.invoke("tray.get_by_id", { id: "vpn" });`), null);
});

test("the icon goes when the app ends: no ghost icon", async () => {
  await ok(`await orvane.invoke("tray.new", { id: "last", tooltip: "still here" });`);
  await until("the item in the watcher", async () => (await registeredItems()).length > 0);
  await app.stop();
  await until("the watcher to drop the item", async () => (await registeredItems()).length === 0);
});
