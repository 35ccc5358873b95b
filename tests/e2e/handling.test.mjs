// The window in a person's hands: moved by dragging a marked region, maximised by a double click
// there, minimised (handing back the memory large answers left), maximised and closed by marked
// controls, resized from its edge without a compositor, and started once per session. Real pointer
// and key input comes through the X server (xdotool); the page's own script tries the same through
// synthetic events and must change nothing. A window manager runs, as on a desktop.
// The tests share one app and run in the order written: each leaves the window restored at its
// size for the next, except that the minimise at the end of the caption controls' test is the
// second start's to undo, and the close control's test, which ends the app, comes last.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, beforeEach, test } from "node:test";
import { setTimeout as pause } from "node:timers/promises";

import { appPath, findWindow, geometry, launch, run, startSession, until } from "./harness.mjs";

let session;
let page;
let app;
let env;
let window;
let ended = false;

const xdotool = (...args) => run("xdotool", args, env);
const netState = async () => (await run("xprop", ["-id", window, "_NET_WM_STATE"], env)).trim();
const maximized = async () => (await netState()).includes("_NET_WM_STATE_MAXIMIZED_HORZ");
const minimized = async () => (await netState()).includes("_NET_WM_STATE_HIDDEN");

// A bar like the interface's: a drag region holding a title, a button of the page's own and the
// three caption controls, one of them an element that is no button. Answers the centres of its
// parts in window coordinates.
const bar = `
  stage.innerHTML = \`
    <header data-orvane-drag-region style="display:flex;gap:8px;align-items:center;height:48px;background:#ddd">
      <span id="title" style="flex:1;padding-left:40px">Orvane VPN</span>
      <button id="own">Own button</button>
      <button id="minimize" data-orvane-window-control="minimize">_</button>
      <div id="maximize" data-orvane-window-control="maximize" role="button" tabindex="0">[]</div>
      <button id="maximize-key" data-orvane-window-control="maximize">[]</button>
      <button id="close" data-orvane-window-control="close">x</button>
    </header>
    <p id="body" style="height:200px">Not a drag region</p>\`;
  window.ownClicks = 0;
  document.getElementById("own").addEventListener("click", () => window.ownClicks++);
  const centre = (id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  };
  return Object.fromEntries(["title", "own", "minimize", "maximize", "close", "body"].map((id) => [id, centre(id)]));
`;
let at;

// Presses the primary button at `from` (window coordinates) and moves the pointer by `by` in a
// few steps, as a hand does, then lets go.
async function drag(from, by) {
  await xdotool("mousemove", "--window", window, String(from.x), String(from.y));
  await pause(100);
  await xdotool("mousedown", "1");
  await pause(150);
  const along = (total, step) => Math.round((total * step) / 4) - Math.round((total * (step - 1)) / 4);
  for (let step = 1; step <= 4; step++) {
    await xdotool("mousemove_relative", "--", String(along(by.x, step)), String(along(by.y, step)));
    await pause(60);
  }
  await pause(150);
  await xdotool("mouseup", "1");
  await pause(300);
}

async function clickAt(point, count = 1) {
  await xdotool("mousemove", "--window", window, String(point.x), String(point.y));
  await pause(100);
  await xdotool("click", "--repeat", String(count), "--delay", "80", "1");
}


before(async () => {
  session = await startSession({ windowManager: "openbox" });
  ({ env } = session);
  ({ page, app, window } = await session.startDrivenApp());
  app.exited.then(() => (ended = true));
});

beforeEach(async () => {
  at = await page.run(bar);
});

after(() => session?.stop());

test("dragging the drag region moves the window by the dragged distance; a drag from a button in it does not", async () => {
  const start = await geometry(env, window);
  await drag(at.title, { x: 120, y: 80 });
  const target = { ...start, x: start.x + 120, y: start.y + 80 };
  await until(`the window at ${JSON.stringify(target)}`, async () =>
    JSON.stringify(await geometry(env, window)) === JSON.stringify(target));
  const moved = await geometry(env, window);

  await drag(at.own, { x: -100, y: 60 });
  await drag(at.body, { x: -100, y: 60 });
  assert.deepEqual(await geometry(env, window), moved);
  // A button inside the region stays the page's.
  await clickAt(at.own);
  await until("the page's own click", async () => (await page.run("return window.ownClicks;")) === 1);
});

test("a double click on the drag region maximises the window and another restores it", async () => {
  const start = await geometry(env, window);
  await clickAt(at.title, 2);
  await until("the maximised window", maximized);
  assert.equal(await page.read("window.is_maximized"), true);
  // The bar is where it was in the page; the window now fills the screen.
  at = await page.run(bar);
  await clickAt(at.title, 2);
  await until("the restored window", async () => !(await maximized()));
  await until("the restored size", async () => JSON.stringify(await geometry(env, window)) === JSON.stringify(start));
});

// Resident MiB of the app's main heap, where the C library keeps the memory it freed.
async function heapMiB() {
  const maps = await readFile(`/proc/${app.pid}/smaps`, "utf8");
  return Number(maps.slice(maps.indexOf("[heap]")).match(/^Rss:\s+(\d+) kB$/m)[1]) / 1024;
}

test("the memory kept for large answers goes back to the system when the window is minimised", async () => {
  // Four texts of 2 MiB make every status answer 8 MiB: all of it freed once disconnected, and
  // together less than the heap keeps (more would be handed back at once).
  await page.run(`
    const text = "x".repeat(2 * 1024 * 1024);
    await orvane.invoke("connect_tunnel", { serverId: text, serverName: text, serverCity: text, countryCode: text });
    for (let call = 0; call < 2; ++call) await orvane.invoke("get_connection_status");
    await orvane.invoke("disconnect_tunnel");`);
  const kept = await heapMiB();
  assert.ok(kept > 24, `${kept} MiB in the heap after the answers`);
  await xdotool("windowminimize", window);
  await until("the minimised window", minimized);
  await until(`less than ${kept - 16} MiB in the heap (${kept} MiB before)`,
    async () => (await heapMiB()) < kept - 16);
  await xdotool("windowactivate", window);
  await until("the restored window", async () => !(await minimized()));
});

test("the caption controls maximise and restore, by click and by key, and minimise", async () => {
  await clickAt(at.maximize);
  await until("the window maximised by its control", maximized);
  at = await page.run(bar);
  await clickAt(at.maximize);
  await until("the window restored by its control", async () => !(await maximized()));

  // Enter and Space on a focused control are a person's key presses too, on a control of its own
  // and on a button, which turns them into a click.
  at = await page.run(bar);
  await page.run('document.getElementById("maximize").focus();');
  await xdotool("key", "Return");
  await until("the window maximised by Enter", maximized);
  await page.run('document.getElementById("maximize").focus();');
  await xdotool("key", "space");
  await until("the window restored by Space", async () => !(await maximized()));
  await page.run('document.getElementById("maximize-key").focus();');
  await xdotool("key", "Return");
  await until("the window maximised by Enter on a button", maximized);
  await page.run('document.getElementById("maximize-key").focus();');
  await xdotool("key", "space");
  await until("the window restored by Space on a button", async () => !(await maximized()));

  // The page lays the bar out again at the restored size before it is measured.
  await until("the restored page", async () => (await page.run("return innerWidth;")) === 940);
  at = await page.run(bar);
  await clickAt(at.minimize);
  await until("the minimised window", minimized);
  assert.equal(await page.read("window.is_minimized"), true);
});

test("a second start raises and restores the running window and ends at once with status 0", async () => {
  if (!(await minimized())) {
    await clickAt(at.minimize);
    await until("the minimised window", minimized);
  }
  const began = Date.now();
  const second = launch(appPath, env);
  const { code, signal, stderr } = await second.exited;
  const took = Date.now() - began;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr);
  assert.ok(took < 5000, `the second start took ${took} ms`);
  await until("the restored window", async () => !(await minimized()));
  assert.equal((await xdotool("getactivewindow")).trim(), window);
  // One window, and it still answers.
  const windows = (await xdotool("search", "--onlyvisible", "--name", "^Orvane VPN$")).trim().split("\n");
  assert.deepEqual(windows, [window]);
  assert.equal(await page.read("window.is_minimized"), false);
  assert.equal(typeof (await page.read("get_connection_status")).state, "string");
});

test("a running instance that does not answer holds a second start only for a bound; that start opens its own window and says so", async () => {
  process.kill(app.pid, "SIGSTOP");
  let second;
  try {
    const began = Date.now();
    second = launch(appPath, env);
    const own = await findWindow(env, second.pid, 15000);
    assert.notEqual(own, window);
    const took = Date.now() - began;
    assert.ok(took < 10000, `the second start took ${took} ms`);
    assert.match(second.stderr(), /the running instance did not answer within 2 s; starting another one/);
  } finally {
    await second?.stop();
    process.kill(app.pid, "SIGCONT");
  }
  assert.equal(await page.read("window.is_visible"), true);
});

test("the page's own script cannot handle the window: synthetic presses, clicks and keys change nothing", async () => {
  const start = await geometry(env, window);
  // Each real press on the body becomes, in the page's script, a synthetic press on the drag
  // region; the real pointer then drags.
  await page.run(`
    const region = document.querySelector("[data-orvane-drag-region]");
    document.getElementById("body").addEventListener("mousedown", (event) => {
      for (const detail of [1, 2]) {
        region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, buttons: 1, detail,
          clientX: 50, clientY: 20, screenX: event.screenX, screenY: event.screenY }));
      }
    });
  `);
  await drag(at.body, { x: 90, y: 70 });
  await page.run(`
    const region = document.querySelector("[data-orvane-drag-region]");
    for (const detail of [1, 2]) region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail }));
    region.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, button: 0, detail: 2 }));
    for (const id of ["minimize", "maximize", "close"]) {
      const control = document.getElementById(id);
      control.click();
      control.dispatchEvent(new MouseEvent("click", { bubbles: true, button: 0, detail: 1 }));
      control.focus();
      for (const key of ["Enter", " "]) control.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, key }));
    }
  `);
  await pause(1000);
  assert.deepEqual(await geometry(env, window), start);
  assert.equal(await maximized(), false);
  assert.equal(await minimized(), false);
  assert.equal(await page.read("window.is_visible"), true);
  assert.equal(ended, false);
});

test("clicks the web view makes for a control change nothing: labels, form submission, access keys", async () => {
  const start = await geometry(env, window);
  const forwarders = await page.run(`
    stage.insertAdjacentHTML("beforeend", \`
      <label id="for-minimize" for="minimize" style="display:block;height:40px">Minimise</label>
      <form id="form" onsubmit="event.preventDefault()">
        <input id="field" style="height:30px">
        <button id="submit-close" type="submit" data-orvane-window-control="close" accesskey="q">x</button>
      </form>\`);
    const made = document.createElement("label");
    made.htmlFor = "close";
    document.body.append(made);
    made.click();
    for (const label of [document.getElementById("for-minimize"), made]) {
      label.click();
      label.dispatchEvent(new MouseEvent("click", { bubbles: true, button: 0, detail: 1 }));
    }
    document.getElementById("form").requestSubmit();
    const box = document.getElementById("for-minimize").getBoundingClientRect();
    return { label: { x: Math.round(box.left + 20), y: Math.round(box.top + box.height / 2) } };
  `);
  // The person's own input, to what forwards it to a control: a label, Enter in a form's field,
  // the control's access key.
  await clickAt(forwarders.label);
  await page.run('document.getElementById("field").focus();');
  await xdotool("key", "Return");
  await xdotool("key", "alt+shift+q");
  await xdotool("key", "alt+q");
  await pause(1000);
  assert.equal(ended, false, "the app ended");
  assert.equal(await minimized(), false);
  assert.deepEqual(await geometry(env, window), start);
  assert.equal(await page.read("window.is_visible"), true);
});

test("the page opens no fullscreen and no print window, even from a person's click", async () => {
  const fullscreen = async () => (await netState()).includes("_NET_WM_STATE_FULLSCREEN");
  const windowsOfApp = async () => (await xdotool("search", "--onlyvisible", "--pid", String(app.pid), "")).trim();
  const shownBefore = await windowsOfApp();
  await page.run(`
    window.asked = [];
    document.getElementById("own").addEventListener("click", () => {
      const root = document.documentElement;
      for (const name of ["requestFullscreen", "webkitRequestFullscreen"]) {
        try {
          const asking = root[name]?.();
          if (asking) asking.then(() => asked.push("fullscreen"), () => asked.push("refused"));
          else asked.push(root[name] ? "asked" : "no " + name);
        } catch (error) {
          asked.push("refused");
        }
      }
      window.print();
      asked.push("printed");
    });
  `);
  await clickAt(at.own);
  await until("the page's click handler", async () => (await page.run("return asked;")).includes("printed"));
  await pause(1000);
  assert.ok(!(await page.run("return asked;")).includes("fullscreen"));
  assert.equal(await fullscreen(), false);
  assert.equal(await page.run("return document.fullscreenElement ?? document.webkitFullscreenElement ?? null;"), null);
  assert.deepEqual(await windowsOfApp(), shownBefore, "a window opened");
});

test("without a compositor the window resizes from its lower-right edge and stops at 800x600", async () => {
  const start = await geometry(env, window);
  const corner = { x: start.width - 2, y: start.height - 2 };
  await drag(corner, { x: 60, y: 40 });
  await until("the larger window", async () => {
    const now = await geometry(env, window);
    return now.width === start.width + 60 && now.height === start.height + 40;
  });
  const larger = await geometry(env, window);
  await drag({ x: larger.width - 2, y: larger.height - 2 }, { x: -600, y: -600 });
  await until("the window at its minimum", async () => {
    const now = await geometry(env, window);
    return now.width === 800 && now.height === 600;
  });
  assert.deepEqual((({ x, y }) => ({ x, y }))(await geometry(env, window)), { x: start.x, y: start.y });
});

test("the close control ends the app with status 0", async () => {
  at = await page.run(bar);
  await clickAt(at.close);
  const { code, signal, stderr } = await app.exited;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr.slice(-4000));
});
