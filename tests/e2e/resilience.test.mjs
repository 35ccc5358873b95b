// The app outliving its own parts: its web process and its network process killed by PID as the
// system kills them, with the desktop's tray watching what the page held.
import assert from "node:assert/strict";
import { readlink } from "node:fs/promises";
import { after, before, test } from "node:test";

import { boxOf, screenshot } from "./desktops.mjs";
import { descendants, run, startSession, until } from "./harness.mjs";

const watcherName = "org.kde.StatusNotifierWatcher";
const stoppedLine = /web process .*interface is stopped/;

let session;
let page;
let pages;
let app;
let window;

const ok = async (script) => {
  const outcome = await page.settle(script);
  assert.ok(outcome.ok, outcome.error);
  return outcome.value;
};
const gdbus = (...args) => run("gdbus", args, session.env);

// The app's helper process running `program`, by its executable's name.
async function helperOf(program) {
  for (const pid of await descendants(app.pid)) {
    const exe = await readlink(`/proc/${pid}/exe`).catch(() => "");
    if (exe.endsWith(`/${program}`)) return pid;
  }
  return null;
}
async function kill(program) {
  const pid = await until(`the app's ${program}`, () => helperOf(program));
  process.kill(pid, "SIGKILL");
  return pid;
}
// The page painted in one colour, and the box of the screen it covers.
const paint = (colour) =>
  ok(`document.body.style.background = "${colour}"; document.body.style.height = "100vh";`);
const screen = () => screenshot(session);
const red = ({ r, g, b }) => r > 225 && g < 30 && b < 30;
const green = ({ r, g, b }) => r < 30 && g > 225 && b < 30;
const eventLines = () => app.stderr().split("\n").filter((line) => line.startsWith("the page's web process"));

// The watcher's items whose Id is `id`.
async function trayItemsWithId(id) {
  const text = await gdbus("call", "--session", "--dest", watcherName, "--object-path", "/StatusNotifierWatcher",
    "--method", "org.freedesktop.DBus.Properties.Get", watcherName, "RegisteredStatusNotifierItems");
  const found = [];
  for (const [, name, objectPath = "/StatusNotifierItem"] of text.matchAll(/'([^'/]+)(\/[^']*)?'/g)) {
    const property = await gdbus("call", "--session", "--dest", name, "--object-path", objectPath,
      "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Id").catch(() => "");
    if (property.includes(`'${id}'`)) found.push(name);
  }
  return found;
}

// What the interface's start does: its tray icon, then the connection's status.
async function startAsTheInterfaceDoes() {
  await ok(`await orvane.invoke("tray.new", { id: "orvane-status", tooltip: "Orvane VPN" });`);
  return ok(`return await orvane.invoke("get_connection_status");`);
}

before(async () => {
  session = await startSession({ windowManager: "openbox" });
  session.spawn("status-notifier-watcher", [], { stdio: "ignore" });
  await gdbus("wait", "--session", "--timeout", "15", watcherName);
  ({ page, pages, app, window } = await session.startDrivenApp());
  await startAsTheInterfaceDoes();
  await until("the app's one tray icon", async () => (await trayItemsWithId("orvane-status")).length === 1);
});

after(async () => {
  await session?.stop();
});

test("a killed web process: the page comes back within 10 s, and its old tray icon is gone", async () => {
  await paint("#ff0000");
  await until("the red page on screen", async () => boxOf(await screen(), red));
  const started = Date.now();
  await kill("WebKitWebProcess");
  await page.ready();
  // Before the new page makes its own: nothing of the dead page's is left in the tray.
  await until("the dead page's icon to go", async () => (await trayItemsWithId("orvane-status")).length === 0);
  const status = await startAsTheInterfaceDoes();
  assert.ok(Date.now() - started < 10000, `the page answered after ${Date.now() - started} ms`);
  assert.equal(typeof status, "object");
  await until("the app's one tray icon", async () => (await trayItemsWithId("orvane-status")).length === 1);
  assert.match(eventLines().at(-1), /the page's web process crashed: loading the page again/);
  // The window shows the new document, not the last picture of the dead one.
  await paint("#00ff00");
  const shown = await until("the new page on screen", async () => {
    const shot = await screen();
    return boxOf(shot, red) ? null : boxOf(shot, green);
  });
  assert.ok(shown.width >= 900 && shown.height >= 600, JSON.stringify(shown));
});

test("a killed network process: the page loads its own files again on the next reload", async () => {
  await kill("WebKitNetworkProcess");
  await until("the network process to be gone", async () => (await helperOf("WebKitNetworkProcess")) === null);
  page.leave("location.reload();");
  const { href } = await page.ready();
  assert.equal(href, "http://localhost:1420/index.html");
  await startAsTheInterfaceDoes();
});

// Three deaths within a minute are recovered (one above, two here); the fourth is a loop.
test("a web process that keeps dying: reloads stop, the window says so, Try again and Quit", async () => {
  for (let death = 2; death <= 3; death++) {
    await kill("WebKitWebProcess");
    await page.ready();
  }
  await kill("WebKitWebProcess");
  await until("the message that the interface stopped", () => stoppedLine.test(app.stderr()));
  assert.equal(eventLines().length, 4, app.stderr());
  assert.equal(await helperOf("WebKitWebProcess"), null, "no page loads behind the message");

  // "Try again" has the focus.
  await run("xdotool", ["windowactivate", "--sync", window, "key", "--clearmodifiers", "Return"], session.xenv);
  await page.ready();
  await startAsTheInterfaceDoes();

  for (let death = 1; death <= 3; death++) {
    await kill("WebKitWebProcess");
    await page.ready();
  }
  await kill("WebKitWebProcess");
  await until("the message again", () => app.stderr().split("\n").filter((line) => stoppedLine.test(line)).length === 2);
  await run("xdotool", ["windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+q"], session.xenv);
  // As a start that failed.
  const { code } = await app.exited;
  assert.equal(code, 101);
  assert.equal(eventLines().length, 8, app.stderr());
});
