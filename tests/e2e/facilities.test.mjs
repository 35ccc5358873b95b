// The shell's facilities from the real page: window reads against what the X server says, the
// one permitted window change, a refused one, events between the page and the shell, and files
// dropped on the web view from another program. A window manager runs, as on a desktop.
// The tests share one app; the first reads the window as it opened, and the others leave it so.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as pause } from "node:timers/promises";

import { appPath, geometry, required, run, startSession, until, windowPicture } from "./harness.mjs";

const dragSource = required("ORVANE_DRAG_SOURCE");
let session;
let page;
let env;
let window;

const xdotool = (...args) => run("xdotool", args, env);

before(async () => {
  session = await startSession({ windowManager: "openbox" });
  ({ env } = session);
  ({ page, window } = await session.startDrivenApp());
});

after(() => session?.stop());

test("window reads agree with the X server", async () => {
  const outside = await geometry(env, window);
  assert.equal(await page.read("window.title"), (await xdotool("getwindowname", window)).trim());
  assert.deepEqual(await page.read("window.inner_position"), { x: outside.x, y: outside.y });
  assert.deepEqual(await page.read("window.inner_size"), { width: 940, height: 680 });
  assert.deepEqual(await page.read("window.inner_size"), { width: outside.width, height: outside.height });
  // Undecorated: the window manager adds no frame.
  assert.deepEqual(await page.read("window.outer_size"), { width: outside.width, height: outside.height });
  assert.deepEqual(await page.read("window.outer_position"), { x: outside.x, y: outside.y });
  assert.equal(await page.read("window.scale_factor"), 1);
  assert.deepEqual(await page.read("webview.position"), { x: 0, y: 0 });
  assert.deepEqual(await page.read("webview.size"), { width: 940, height: 680 });
  assert.deepEqual(await page.read("window.get_all_windows"), ["main"]);
  assert.deepEqual(await page.read("webview.get_all_webviews"), [{ label: "main", windowLabel: "main" }]);

  await xdotool("mousemove", "123", "456");
  assert.deepEqual(await page.read("window.cursor_position"), { x: 123, y: 456 });

  const [width, height] = (await xdotool("getdisplaygeometry")).trim().split(" ").map(Number);
  const monitor = await page.read("window.current_monitor");
  assert.deepEqual({ position: monitor.position, size: monitor.size, scaleFactor: monitor.scaleFactor },
    { position: { x: 0, y: 0 }, size: { width, height }, scaleFactor: 1 });
  assert.deepEqual(await page.read("window.primary_monitor"), monitor);
  assert.deepEqual(await page.read("window.available_monitors"), [monitor]);
  assert.deepEqual(await page.read("window.monitor_from_point", { x: width - 1, y: 0 }), monitor);
  assert.equal(await page.read("window.monitor_from_point", { x: width, y: 0 }), null);

  assert.equal(await page.read("window.is_focused"), (await xdotool("getwindowfocus")).trim() === window);
  assert.ok(["light", "dark"].includes(await page.read("window.theme")));
  const flags = {};
  for (const flag of ["visible", "enabled", "decorated", "resizable", "maximizable", "minimizable", "closable",
    "maximized", "minimized", "fullscreen", "always_on_top"]) {
    flags[flag] = await page.read(`window.is_${flag}`);
  }
  assert.deepEqual(flags, {
    visible: true, enabled: true, decorated: false, resizable: true, maximizable: true, minimizable: true,
    closable: true, maximized: false, minimized: false, fullscreen: false, always_on_top: false,
  });
  assert.deepEqual(await page.invoke("window.activity_name"),
    { ok: false, error: "window.activity_name is not supported on this platform" });
  assert.deepEqual(await page.invoke("window.title", { label: "settings" }),
    { ok: false, error: 'there is no window labelled "settings"' });
});

test("toggle_maximize maximizes the window and restores it; window changes are refused", async () => {
  const wmState = async () => (await run("xprop", ["-id", window, "_NET_WM_STATE"], env)).includes("_NET_WM_STATE_MAXIMIZED_HORZ");
  const before = await geometry(env, window);
  const [width, height] = (await xdotool("getdisplaygeometry")).trim().split(" ").map(Number);

  assert.deepEqual(await page.invoke("window.toggle_maximize"), { ok: true, value: null });
  await until("the maximized window", async () => (await page.read("window.is_maximized")) && (await wmState()));
  assert.deepEqual(await page.read("window.inner_size"), { width, height });
  assert.deepEqual(await geometry(env, window), { x: 0, y: 0, width, height });

  assert.deepEqual(await page.invoke("window.toggle_maximize"), { ok: true, value: null });
  await until("the restored window", async () => !(await page.read("window.is_maximized")) && !(await wmState()));
  await until("the restored size", async () => JSON.stringify(await geometry(env, window)) === JSON.stringify(before));

  for (const [command, args] of [["window.set_size", { value: { width: 300, height: 200 } }], ["window.minimize", {}],
    ["window.set_position", { value: { x: 0, y: 0 } }], ["window.close", {}]]) {
    assert.deepEqual(await page.invoke(command, args), { ok: false, error: `Command ${command} not allowed by ACL` });
  }
  await pause(300);
  assert.deepEqual(await geometry(env, window), before);
  assert.equal(await page.read("window.is_minimized"), false);
});

test("the page listens to, emits and emits to named events, and stops listening", async () => {
  const got = await page.run(`
    const seen = [];
    const stopA = await orvane.listen("greeting", (event) => seen.push(["a", event.event, event.payload]));
    const stopB = await orvane.listen("greeting", (event) => seen.push(["b", event.payload]));
    const arrived = (count) => new Promise((resolve) => {
      const check = () => (seen.length >= count ? resolve() : setTimeout(check, 10));
      check();
    });
    await orvane.emit("greeting", { n: 1 });
    await arrived(2);
    await orvane.emitTo("main", "greeting", "to main");
    await orvane.emitTo("elsewhere", "greeting", "lost");
    await arrived(4);
    await stopA();
    await orvane.emit("greeting", [3]);
    await arrived(5);
    await stopB();
    await orvane.emit("greeting", "nobody");
    await pause(300);
    const refused = await orvane.listen("bad name", () => {}).catch((reason) => reason);
    return { seen, refused };
  `);
  assert.deepEqual(got.seen, [
    ["a", "greeting", { n: 1 }], ["b", { n: 1 }],
    ["a", "greeting", "to main"], ["b", "to main"],
    ["b", [3]],
  ]);
  assert.equal(got.refused,
    "invalid args `event` for command `event.listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
});

test("files dragged from another program onto the web view reach the page as one file-drop event", async () => {
  const folder = await mkdtemp(path.join(os.tmpdir(), "orvane-drop-"));
  try {
    const files = [path.join(folder, "report one.txt"), path.join(folder, "grüße.csv")];
    for (const file of files) await writeFile(file, "x");
    await page.run(`
      window.drops = [];
      window.pageSawDrop = false;
      document.addEventListener("drop", () => { window.pageSawDrop = true; });
      await orvane.listen("shell:file-drop", (event) => drops.push(event.payload));
    `);
    const source = spawn(dragSource, files, { env, stdio: ["ignore", "pipe", "ignore"] });
    let said = "";
    source.stdout.on("data", (chunk) => (said += chunk));
    try {
      const sourceWindow = (await xdotool("search", "--sync", "--onlyvisible", "--name", "^drag source$")).trim().split("\n")[0];
      const from = await geometry(env, sourceWindow);
      const app = await geometry(env, window);
      const start = [from.x + 100, from.y + 100];
      const target = [app.x + 300, app.y + 200];
      await xdotool("mousemove", String(start[0]), String(start[1]));
      await xdotool("mousedown", "1");
      // Far enough to start the drag, then across to the app in a few moves, as a hand does.
      for (let step = 1; step <= 10; step++) {
        const x = Math.round(start[0] + ((target[0] - start[0]) * step) / 10);
        const y = Math.round(start[1] + ((target[1] - start[1]) * step) / 10);
        await xdotool("mousemove", String(x), String(y));
        await pause(60);
      }
      // Let go only once the web view has said it takes the drop, as a hand waits for the cursor.
      await until("the web view to accept the drop", () => said.includes("accepted"));
      await xdotool("mouseup", "1");
      const [code] = await once(source, "exit");
      assert.equal(code, 0, "the drop was not taken");
    } finally {
      if (source.exitCode === null) source.kill("SIGTERM");
    }
    const drops = await until("the file-drop event", () => page.run("return drops.length ? drops : null;"));
    assert.deepEqual(drops, [{ paths: files, position: { x: 300, y: 200 } }]);
    assert.equal(await page.run("return pageSawDrop;"), false);
    assert.equal(await page.run("return location.href;"), "http://localhost:1420/index.html");
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});

test("paths: well-known folders follow the desktop's rules, with the app's identifier below them", async () => {
  const data = process.env.XDG_DATA_HOME;
  assert.ok(data, "the test runs with a private XDG_DATA_HOME");
  assert.equal(await page.read("path.resolve_directory", { directory: "appData", path: "state.json" }),
    path.join(data, "dar.udarurizi.vorerer", "state.json"));
  assert.equal(await page.read("path.resolve_directory", { directory: "resource" }), path.dirname(appPath));
  assert.equal(await page.read("path.join", { paths: ["a", "b", "../c"] }), "a/c");
});

test("with zoom hot keys off, Ctrl with plus, minus, 0 or the wheel reaches the page and zooms nothing", async () => {
  const zoom = () => page.run("return { width: innerWidth, ratio: devicePixelRatio };");
  const before = await zoom();
  await page.run(`
    window.zoomKeys = [];
    addEventListener("keydown", (event) => event.ctrlKey && !["Control", "Shift"].includes(event.key) &&
      zoomKeys.push(event.key));
    window.zoomWheel = 0;
    addEventListener("wheel", (event) => event.ctrlKey && zoomWheel++, { passive: true });`);
  await xdotool("windowactivate", "--sync", window);
  await xdotool("mousemove", "--window", window, "400", "300");
  for (const key of ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus", "ctrl+KP_Subtract", "ctrl+0"]) {
    await xdotool("key", "--clearmodifiers", key);
  }
  await xdotool("keydown", "ctrl");
  for (const button of ["4", "4", "5"]) await xdotool("click", button);
  await xdotool("keyup", "ctrl");
  const seen = await until("the keys and the wheel in the page", () =>
    page.run("return zoomKeys.length >= 6 && zoomWheel >= 3 ? [zoomKeys, zoomWheel] : null;"));
  assert.deepEqual(seen, [["+", "=", "+", "-", "-", "0"], 3]);
  assert.deepEqual(await zoom(), before);
});

test("without private browsing the page's storage is kept in the app's own data folder", async () => {
  const folder = path.join(process.env.XDG_DATA_HOME, "dar.udarurizi.vorerer");
  await page.run("localStorage.setItem('kept', 'yes');");
  await until("the page's local storage in the data folder", async () =>
    (await readdir(path.join(folder, "localstorage")).catch(() => [])).includes("http_localhost_1420.localstorage"));
});

test("the developer tools open and close in a debug build", async () => {
  const without = await windowPicture(env, window);
  assert.deepEqual(await page.invoke("webview.toggle_devtools"), { ok: true, value: null });
  // They open docked in the window.
  await until("the developer tools in the window", async () => (await windowPicture(env, window)) !== without);
  assert.deepEqual(await page.invoke("webview.toggle_devtools"), { ok: true, value: null });
  await until("the window without the developer tools", async () => (await windowPicture(env, window)) === without);
  assert.deepEqual(await page.read("app.version"), "0.1.0");
});
