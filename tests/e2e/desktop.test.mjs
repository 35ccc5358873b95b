// The window on a desktop people use (ORVANE_DESKTOP names it, see desktops.mjs), checked as a
// person sees it: the page's place and size read off screenshots, the real pointer dragging the
// drag region and the frame's edge (and onto a second monitor, where there is one), the reads the
// page gets, a second start from a launcher, and the first frames on a dark desktop. Sizes on the
// screen are physical: the logical ones times the desktop's scale (on a nested desktop that draws
// its screen smaller, times the scale it draws at).
// The tests share one app and run in the order written: the second start finds the window at the
// 800x600 the resize left, on the monitor it was dragged onto, and the dark desktop's test, which
// starts the app again, comes last.
import assert from "node:assert/strict";
import { once } from "node:events";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as pause } from "node:timers/promises";

import { boxOf, desktops, screenshot } from "./desktops.mjs";
import { appPath, findWindow, geometry, launch, required, run, startSession, until } from "./harness.mjs";
import { pagesDir } from "./page_server.mjs";

const launcherPath = required("ORVANE_LAUNCHER");
const desktopName = required("ORVANE_DESKTOP");

let session;
let desktop;
let page;
let app;
// Screenshot pixels per CSS pixel, and the reads' physical pixels per CSS pixel.
let s;
let readScale;
// A length of the reads as a screenshot shows it.
const asShown = (length) => (length * s) / readScale;
// A desktop that draws its screen smaller than its framebuffer blends the edges of a window that
// lies half a pixel off its grid: lengths on its screenshots may be a pixel off.
let slack = 0;
const near = (a, b) => Math.abs(a - b) <= slack;
const nearBox = (a, b) => a !== null && b !== null && ["x", "y", "width", "height"].every((key) => !(key in b) || near(a[key], b[key]));
const assertNear = (actual, expected, what) =>
  assert.ok(nearBox(actual, expected), `${what}: ${JSON.stringify(actual)}, not ${JSON.stringify(expected)}`);
// The app's page: the driver, or after `darkPage` is set, that page.
let darkPage = null;

const xdotool = (...args) => run("xdotool", args.map(String), session.xenv);
const read = async (command) => {
  const answer = await page.invoke(command);
  assert.ok(answer.ok, `${command}: ${answer.error}`);
  return answer.value;
};
const isPage = ({ r, g, b }) => r < 30 && b < 30 && g > 225;
const isBar = ({ r, g, b }) => r < 30 && g < 30 && b > 225;
const pageBox = async () => boxOf(await screenshot(session), (p) => isPage(p) || isBar(p));
const barBox = async () => boxOf(await screenshot(session), isBar);
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
// Where each of the desktop's monitors lies on the screen, the primary first, and the one holding
// the top left of `box`.
let layout;
const monitorOf = (box) => layout.findLast((monitor) => box.x >= monitor.x && box.y >= monitor.y);

// The page in two colours a screenshot finds: a blue drag region 48 px high, with a minimise
// control at its right end, over green.
const markers = `
  document.body.style.background = "#00ff00";
  stage.innerHTML = \`<div data-orvane-drag-region style="height:48px;background:#0000ff;display:flex;justify-content:flex-end">
    <button id="minimize" data-orvane-window-control="minimize" style="width:48px;background:#0000ff;border:0"></button></div>\`;
  document.body.style.height = "100vh";
  window.pointer = null;
  addEventListener("mousemove", (event) => (pointer = [event.clientX, event.clientY]), { capture: true });
`;

// Moves the pointer to `to`, a point of the page whose box on the screen is `box`, and waits until
// the page has it there: a compositor that has not yet followed the pointer takes a press where it
// last had it, which may be a panel's launcher.
async function pointTo(box, to) {
  const expected = [(to.x - box.x) / s, (to.y - box.y) / s];
  await xdotool("mousemove", to.x, to.y);
  await until(`the pointer on the page at ${JSON.stringify(to)}`, async () => {
    const seen = await page.run("return pointer;");
    return seen !== null && Math.abs(seen[0] - expected[0]) <= 1 && Math.abs(seen[1] - expected[1]) <= 1;
  });
}

// The pointer's travel at each of a drag's four steps.
const dragStep = (by, step) => {
  const along = (total) => Math.round((total * step) / 4) - Math.round((total * (step - 1)) / 4);
  return { x: along(by.x), y: along(by.y) };
};

// Drags from `from` in four steps of `by`, the pointer brought there over `inside`, a point of the
// page whose box is `box`, and holds the button until `done(released)` has settled: where the
// pointer is let go, which is not `from` plus `by` where the desktop moves the pointer itself. On a
// busy machine the app may start the move only after a hand's pace; it is let go once it is done.
async function drag(box, from, by, done, inside = from) {
  await pointTo(box, inside);
  if (inside !== from) await xdotool("mousemove", from.x, from.y);
  await pause(100);
  await xdotool("mousedown", 1);
  await pause(150);
  for (let step = 1; step <= 4; step++) {
    const { x, y } = dragStep(by, step);
    await xdotool("mousemove_relative", "--", x, y);
    await pause(80);
  }
  await pause(150);
  const released = Object.fromEntries((await xdotool("getmouselocation", "--shell")).trim().split("\n")
    .map((line) => line.split("=")).map(([key, value]) => [key, Number(value)]));
  try {
    await done({ x: released.X, y: released.Y });
  } finally {
    await xdotool("mouseup", 1);
    await pause(300);
  }
}

before(async () => {
  session = await startSession({ desktop: desktopName });
  desktop = session.desktop;
  s = desktop.drawnScale ?? desktop.scale;
  readScale = desktop.scale;
  if (desktop.drawnScale !== undefined) slack = 1;
  layout = desktop.monitors ?? [{ x: 0, y: 0 }];
  const driver = await readFile(path.join(pagesDir, "driver.html"));
  ({ page } = await session.drive({ "/index.html": () => ["text/html", darkPage ?? driver] }));
  // On the primary, which holds the pointer.
  if (layout.length > 1) await xdotool("mousemove", layout[0].x + 100 * s, layout[0].y + 100 * s);
  app = session.launch();
  await page.ready();
  await page.run(markers);
  await until("the page on the screen", async () => near((await pageBox())?.width, 940 * s), 20000);
});

after(() => session?.stop());

test("the page starts at the top of the visible window, at 940x680, and the window's reads say so", async () => {
  const box = await pageBox();
  assertNear(box, { width: 940 * s, height: 680 * s }, "the page");
  assertNear(await barBox(), { y: box.y, height: 48 * s }, "the drag region");
  // Where the desktop draws frames of its own for windows that draw none, no title bar of its sits
  // above the page: the desktop's dark background does.
  if (desktop.framesOfItsOwn) {
    const shot = await screenshot(session);
    const lit = [];
    for (let y = Math.max(0, box.y - 40 * s); y < box.y; y++) {
      for (let x = box.x; x < box.x + box.width; x += 4) {
        const { r, g, b } = shot.pixel(x, y);
        if (r + g + b > 120) lit.push({ x, y });
      }
    }
    assert.deepEqual(lit.slice(0, 5), [], "a frame above the page");
  }
  // Where the desktop places a new window itself, there.
  if (desktop.placement) assert.deepEqual({ x: box.x, y: box.y }, desktop.placement({ ...layout[0], ...desktop.size }, box));
  // A desktop with a top bar places a new window across the middle, within the rest of the screen.
  if (desktop.topBar) {
    assert.equal(box.x, (desktop.size.width - box.width) / 2);
    assert.ok(box.y >= desktop.topBar * s && box.y + box.height <= desktop.size.height, `below the top bar: ${JSON.stringify(box)}`);
  }

  // No band, no shadow margins: the visible window is the page.
  const size = { width: 940 * readScale, height: 680 * readScale };
  assert.deepEqual(await read("window.inner_size"), size);
  assert.deepEqual(await read("window.outer_size"), size);
  assert.equal(await read("window.scale_factor"), readScale);

  if (desktop.wayland) {
    for (const command of ["window.inner_position", "window.outer_position", "window.cursor_position", "window.is_minimized"]) {
      const answer = await page.invoke(command);
      assert.equal(answer.ok, false, command);
      assert.match(answer.error, /^a Wayland window cannot know /, command);
    }
  } else {
    // The X window holds the frame's invisible margins around the page, and says how wide; a
    // window with edges of its own has none.
    const { margins, visible } = await surfaceOf(await findWindow(session.xenv, app.pid));
    assert.equal(margins === null, Boolean(desktop.ownEdges), "the frame's margins where the desktop reads them");
    assert.deepEqual(visible, box);
    assert.deepEqual(await read("window.inner_position"), { x: box.x, y: box.y });
    assert.deepEqual(await read("window.outer_position"), { x: box.x, y: box.y });
  }
});

test("the monitors are the desktop's outputs, in the same pixels as the window, and the window is on the primary", async () => {
  // Each work area is its whole output, but for a top bar the desktop keeps.
  const bar = (desktop.topBar ?? 0) * readScale;
  const workArea = (position) => ({ position: { ...position, y: position.y + bar }, size: { ...desktop.size, height: desktop.size.height - bar } });
  const expected = layout.map((position) => ({ position, size: desktop.size, workArea: workArea(position), scale: readScale }));
  const seen = (monitor) => ({ position: monitor.position, size: monitor.size, workArea: monitor.workArea, scale: monitor.scaleFactor });
  assert.deepEqual((await read("window.available_monitors")).map(seen), expected);
  assert.deepEqual(seen(await read("window.current_monitor")), expected[0]);
  assert.deepEqual(monitorOf(await pageBox()), layout[0]);
  if (desktop.wayland) {
    const answer = await page.invoke("window.primary_monitor");
    assert.deepEqual(answer, { ok: false, error: "a Wayland window cannot know which monitor is the primary" });
  } else {
    assert.deepEqual(seen(await read("window.primary_monitor")), expected[0]);
  }
});

// The app's X window as the desktop sees it: the margins it says its frame has around the visible
// window (null where it has edges of its own), and the visible window, which is the rest.
async function surfaceOf(window) {
  const surface = await geometry(session.xenv, window);
  const extents = (await run("xprop", ["-id", window, "_GTK_FRAME_EXTENTS"], session.xenv)).match(/= (\d+), (\d+), (\d+), (\d+)/);
  const margins = extents?.slice(1).map(Number) ?? null;
  const [left, right, top, bottom] = margins ?? [0, 0, 0, 0];
  return {
    margins,
    visible: { x: surface.x + left, y: surface.y + top, width: surface.width - left - right, height: surface.height - top - bottom },
  };
}

// Drags the window by its drag region, `by` from where it is, and answers where it is once let go.
async function moveBy(by) {
  const start = await pageBox();
  const from = { x: start.x + 100 * s, y: start.y + 20 * s };
  // The move starts as the first step passes the drag threshold; some desktops move the window
  // from the press, others from there. The window follows the pointer, wherever the desktop put
  // it.
  const lost = desktop.movesFromMoveStart ? dragStep(by, 1) : { x: 0, y: 0 };
  let now;
  await drag(start, from, by, (released) => {
    const target = { ...start, x: start.x + released.x - from.x - lost.x, y: start.y + released.y - from.y - lost.y };
    return until(`the page at ${JSON.stringify(target)} (from ${JSON.stringify(start)})`, async () => nearBox((now = await pageBox()), target));
  }).catch((error) => assert.fail(`${error.message}: at ${JSON.stringify(now)}`));
  // Still there once let go.
  assertNear(await pageBox(), now, "the page let go");
  return now;
}

test("the real pointer moves the window by its drag region", async () => {
  // Each step a whole number of logical pixels at scale 2; within the screen, as a window manager
  // keeps a moved window on it.
  await moveBy({ x: -96, y: 24 });
});

test("the frame's lower-right edge resizes the window, and the page stops at 800x600", async () => {
  const start = await pageBox();
  // Just outside the visible corner, in the frame's margin; or just inside, on the app's own edge.
  const into = desktop.ownEdges ? -3 * s : 2 * s;
  const corner = { x: start.x + start.width + into, y: start.y + start.height + into };
  const atMinimum = () => until("the page at its minimum", async () => {
    const now = await pageBox();
    return near(now.width, 800 * s) && near(now.height, 600 * s) ? now : null;
  });
  await drag(start, corner, { x: -600, y: -600 }, atMinimum, { x: corner.x - 12 * s, y: corner.y - 12 * s });
  await atMinimum();
  assert.deepEqual(await read("window.inner_size"), { width: 800 * readScale, height: 600 * readScale });
  assert.deepEqual(await read("window.outer_size"), { width: 800 * readScale, height: 600 * readScale });
});

test("dragged onto the second monitor, the window's monitor reads follow it there", { skip: !desktops[desktopName].monitors && "one monitor" }, async () => {
  const start = await pageBox();
  const second = layout[1];
  // Into the middle of the second monitor, clear of its edges, which hold a moved window back; a
  // desktop that moves the window from where the move began leaves out the first of four steps.
  const travel = (distance) => (desktop.movesFromMoveStart ? Math.round((distance * 4) / 3) : distance);
  const by = {
    x: travel(second.x + (asShown(desktop.size.width) - start.width) / 2 - start.x),
    y: travel(second.y + (asShown(desktop.size.height) - start.height) / 2 - start.y),
  };
  assert.deepEqual(monitorOf(await moveBy(by)), second);
  const current = await until("the current monitor the second", async () => {
    const monitor = await read("window.current_monitor");
    return same(monitor.position, second) ? monitor : null;
  });
  assert.deepEqual({ size: current.size, scale: current.scaleFactor }, { size: desktop.size, scale: readScale });
  assert.deepEqual(await read("window.inner_size"), { width: 800 * readScale, height: 600 * readScale });
});

test("a double click on the drag region maximises the window with no band, and another restores it", { skip: desktops[desktopName].noMaximize }, async () => {
  const start = await pageBox();
  const doubleClick = async (on) => {
    await pointTo(on, { x: on.x + 100 * s, y: on.y + 20 * s });
    await xdotool("click", "--repeat", 2, "--delay", 80, 1);
  };
  const monitor = monitorOf(start);
  await doubleClick(start);
  // Side to side of its monitor and down to the bottom; a panel may hold the top.
  const full = await until("the maximised page", async () => {
    const box = await pageBox();
    return nearBox(box, { x: monitor.x, width: asShown(desktop.size.width) }) && near(box.y + box.height, monitor.y + asShown(desktop.size.height)) ? box : null;
  });
  assertNear(await barBox(), { y: full.y }, "the maximised drag region");
  if (desktop.topBar) assert.equal(full.y, desktop.topBar * s, "maximised below the top bar");
  assert.equal(await read("window.is_maximized"), true);
  const maximized = await read("window.outer_size");
  assertNear({ width: asShown(maximized.width), height: asShown(maximized.height) },
    { width: full.width, height: full.height }, "the maximised read");
  // As a person would, once the maximised page has settled.
  await pause(500);
  await doubleClick(full);
  // Restored once the frame has its margins back and the X window is the page within them: a
  // window manager that took a size against the margins it last knew (none, while maximised) grows
  // the window by them after the page first shows at its old size.
  const window = desktop.wayland ? null : await findWindow(session.xenv, app.pid);
  const settled = async (box) => {
    if (window === null) return true;
    const { margins, visible } = await surfaceOf(window);
    return (desktop.ownEdges || margins?.some(Boolean)) && same(visible, box);
  };
  let now;
  await until("the restored page", async () => nearBox((now = await pageBox()), start) && settled(now))
    .catch((error) => assert.fail(`${error.message}: at ${JSON.stringify(now)}, not ${JSON.stringify(start)}`));
  assert.equal(await read("window.is_maximized"), false);
});

test("a second start from a launcher brings the minimised window back, in front of the launcher, focused", { skip: desktops[desktopName].noActivation }, async () => {
  const left = monitorOf(await pageBox());
  // Where there is no minimising, the window is only behind the launcher.
  if (!desktop.noMinimize) {
    const bar = await barBox();
    await pointTo(bar, { x: bar.x + bar.width - 24 * s, y: bar.y + 24 * s });
    await xdotool("click", 1);
    await until("the minimised window", async () => (await pageBox()) === null);
  }

  const launcher = session.spawn(launcherPath, [], { stdio: ["ignore", "pipe", "ignore"] });
  try {
    let token = "";
    launcher.stdout.on("data", (chunk) => (token += chunk));
    const isRed = ({ r, g, b }) => r > 225 && g < 30 && b < 30;
    const red = await until("the launcher's window", async () => boxOf(await screenshot(session), isRed));
    await xdotool("mousemove", red.x + 50, red.y + 50);
    await pause(100);
    await xdotool("click", 1);
    token = (await until("the launcher's answer", () => token.includes("\n") && token)).trim();
    assert.notEqual(token, "", "the desktop gave the launcher no token");
    const variable = desktop.wayland ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID";
    const second = session.keep(launch(appPath, { ...session.env, [variable]: token }));
    const { code, stderr } = await second.exited;
    assert.equal(code, 0, stderr);
    assert.doesNotMatch(stderr, /CRITICAL|WARNING/);
    if (desktop.focusesWithoutRaising) {
      await until("the window focused", async () => (await read("window.is_focused")) === true);
      return;
    }
    // Back at its size, and on top: its middle is the page's, not the launcher's.
    let seen;
    const back = await until("the window back in front", async () => {
      const shot = await screenshot(session);
      const box = (seen = boxOf(shot, (p) => isPage(p) || isBar(p)));
      return near(box?.width, 800 * s) && isPage(shot.pixel(box.x + Math.floor(box.width / 2), box.y + Math.floor(box.height / 2))) ? box : null;
    }).catch((error) => assert.fail(`${error.message}: the page at ${JSON.stringify(seen)}`));
    assertNear(back, { height: 600 * s }, "the window back");
    assert.deepEqual(monitorOf(back), left, "back on the monitor it was left on");
    await until("the window focused", async () => (await read("window.is_focused")) === true);
  } finally {
    if (launcher.exitCode === null) {
      launcher.kill("SIGTERM");
      await once(launcher, "exit");
    }
  }
});

test("a tiled window says it is not maximised", { skip: !desktops[desktopName].tile && "the desktop does not tile" }, async () => {
  const floating = await read("window.inner_size");
  await desktop.tile(session, app.pid);
  await until("the tiled window's new size", async () => !same(await read("window.inner_size"), floating));
  assert.equal(await read("window.is_maximized"), false);
});

// On X11 the window suite closes the window as a window manager does; this is Wayland's close.
test("the desktop's close ends the app with status 0", { skip: !desktops[desktopName].close && "no tool closes a window here" }, async () => {
  await desktop.close(session, app.pid);
  const { code, signal, stderr } = await app.exited;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr.slice(-4000));
});

test("on a dark desktop no light frame shows before the dark page", async () => {
  await app.stop();
  darkPage = `<!doctype html><body style="margin:0;background:#0c0f14"></body>`;
  // A desktop set to dark, as its settings panel leaves it.
  const config = await mkdtemp(path.join(tmpdir(), "orvane-dark-"));
  await mkdir(path.join(config, "gtk-3.0"));
  await writeFile(path.join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-application-prefer-dark-theme=1\n");
  // The pointer's arrow, which is light, out of the way.
  await xdotool("mousemove", 2, asShown(desktop.size.height) - 2);
  app = session.keep(launch(appPath, { ...session.env, XDG_CONFIG_HOME: config }));
  const light = ({ r, g, b }) => r > 190 && g > 190 && b > 190;
  const isDark = ({ r, g, b }) => r === 0x0c && g === 0x0f && b === 0x14;
  // Light points of each screenshot on a coarse grid, until the page is up and a few more.
  const grid = 8 * s;
  const lightPoints = (shot) => {
    const points = [];
    for (let y = 0; y < shot.height; y += grid) {
      for (let x = 0; x < shot.width; x += grid) if (light(shot.pixel(x, y))) points.push({ x, y });
    }
    return points;
  };
  const shots = [];
  let window = null;
  let after = 3;
  const deadline = Date.now() + 20000;
  while (after > 0) {
    const shot = await screenshot(session);
    shots.push(lightPoints(shot));
    window ??= boxOf(shot, isDark)?.width >= 800 * s - slack ? boxOf(shot, isDark) : null;
    if (window) after--;
    assert.ok(Date.now() < deadline, "the dark page did not show");
  }
  await app.stop();
  await rm(config, { recursive: true, force: true });
  // Where the window came up, no screenshot showed light. The pointer's arrow is light too, and a
  // desktop may have missed the move above (weston's X11 backend follows the pointer only once it
  // has seen it enter its window): light points that all fit within one arrow are the arrow.
  const inside = ({ x, y }) => x >= window.x && y >= window.y && x < window.x + window.width && y < window.y + window.height;
  const spread = (points, key) => Math.max(...points.map((point) => point[key])) - Math.min(...points.map((point) => point[key]));
  const isArrow = (points) => spread(points, "x") < 32 * s && spread(points, "y") < 48 * s;
  const flashes = shots.map((points) => points.filter(inside)).filter((points) => points.length > 0 && !isArrow(points))
    .map((points) => points.length);
  assert.deepEqual(flashes, [], `light points in the window's place, of ${shots.length} screenshots`);
});
