// Shared pieces of the end-to-end tests: a session that starts what a suite runs on (a private
// X display, a window manager, loopback page servers, the app) and stops it in reverse, and the
// X tools the suites read the window with. Everything started here is stopped by its PID.
import { spawn, execFile } from "node:child_process";
import { once } from "node:events";
import { readdir, readFile } from "node:fs/promises";
import { setTimeout as pause } from "node:timers/promises";

import { desktops } from "./desktops.mjs";
import { startDrivenPages } from "./driver.mjs";
import { startServer } from "./page_server.mjs";

export const appPath = required("ORVANE_APP");

export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the end-to-end tests through ctest`);
  return value;
}

// The parent's PID and the state letter of process `pid`, or null once it is gone.
async function processStat(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => null);
  if (stat === null) return null;
  const [state, parent] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return { state, parent: Number(parent) };
}

// Every process below `pid`.
export async function descendants(pid) {
  const children = new Map();
  for (const entry of await readdir("/proc")) {
    const stat = /^\d+$/.test(entry) ? await processStat(entry) : null;
    if (stat) children.set(stat.parent, [...(children.get(stat.parent) ?? []), Number(entry)]);
  }
  const found = [];
  for (let parents = [pid]; parents.length > 0;) {
    parents = parents.flatMap((parent) => children.get(parent) ?? []);
    found.push(...parents);
  }
  return found;
}

// Ends a child process by its PID, if it still runs, and waits for it.
async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  process.kill(child.pid, "SIGTERM");
  await once(child, "exit");
}

// Ends the app as stopChild does, and waits for the web processes it started: one that outlives
// its app by a moment could still take the driven page's next step.
async function stopApp(child) {
  const running = child.exitCode === null && child.signalCode === null;
  const below = running ? await descendants(child.pid) : [];
  await stopChild(child);
  const ended = async () =>
    (await Promise.all(below.map(processStat))).every((stat) => stat === null || stat.state === "Z");
  await until(`the processes of the app ${child.pid} to end`, ended);
}

// Xvfb picks a free display number itself and writes it to the descriptor we give it.
async function startXvfb({ width = 1920, height = 1080 } = {}) {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let stderr = "";
  xvfb.stderr.on("data", (chunk) => (stderr += chunk));
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended (${code}): ${stderr}`)));
  });
  return { display: `:${number}`, size: { width, height }, stop: () => stopChild(xvfb) };
}

// openbox on the display of `env`, once it has taken the screen.
async function startOpenbox(env) {
  const child = spawn("openbox", ["--sm-disable"], { env, stdio: "ignore" });
  const openbox = { stop: () => stopChild(child) };
  try {
    await until("the window manager", async () =>
      (await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], env).catch(() => "")).includes("window id"));
  } catch (error) {
    await openbox.stop();
    throw error;
  }
  return openbox;
}

// The display servers and window managers a session can run, by name.
const displays = { xvfb: startXvfb };
const windowManagers = { openbox: startOpenbox };

export function appEnvironment(display) {
  const env = { ...process.env, DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" };
  delete env.WAYLAND_DISPLAY;
  return env;
}

// What a suite runs, kept in the order it was started; stop() ends it all in reverse.
class Session {
  #started = [];

  // Keeps `part` (anything with a stop()) for stop(), and returns it.
  keep(part) {
    this.#started.push(part);
    return part;
  }

  async serve(options) {
    return this.keep(await startServer(options));
  }

  // The page in the app that runs the test's scripts: { server, page }.
  async drive(extraRoutes) {
    const driven = await startDrivenPages(extraRoutes);
    this.keep(driven.server);
    return driven;
  }

  launch(executable = appPath, args = []) {
    return this.keep(launch(executable, this.env, args));
  }

  // A helper program on the session's display.
  spawn(program, args, options) {
    const child = spawn(program, args, { env: this.env, ...options });
    this.keep({ stop: () => stopChild(child) });
    return child;
  }

  // The app on the driven page, once the page is ready and the window is mapped; `window` is its
  // X window, null on a Wayland desktop.
  async startDrivenApp(extraRoutes) {
    const { server: pages, page } = await this.drive(extraRoutes);
    const app = this.launch();
    await page.ready();
    const window = this.desktop?.wayland ? null : await findWindow(this.xenv, app.pid);
    return { pages, page, app, window };
  }

  // Everything is stopped even when a part fails to; the first failure is thrown at the end.
  async stop() {
    let failure = null;
    while (this.#started.length > 0) {
      try {
        await this.#started.pop().stop();
      } catch (error) {
        failure ??= error;
      }
    }
    if (failure) throw failure;
  }
}

// A session on a private display. `display` names the display server and `windowManager` the
// window manager (none unless named); `desktop` names a desktop of desktops.mjs drawn into the
// display instead, which the app then runs on. `env` is added to the environment the app and the
// helpers get; `xenv` stays the display's own, for the X tools, screenshots and the pointer.
export async function startSession({ display = "xvfb", windowManager, desktop, env = {} } = {}) {
  const session = new Session();
  try {
    const chosen = desktop && desktops[desktop];
    if (desktop && !chosen) throw new Error(`no desktop named ${desktop}`);
    session.display = session.keep(await displays[display](chosen?.screen ?? chosen?.size));
    session.xenv = appEnvironment(session.display.display);
    session.env = { ...session.xenv, ...env };
    if (windowManager) session.keep(await windowManagers[windowManager](session.env));
    if (chosen) {
      session.desktop = { name: desktop, ...chosen };
      // The desktop's own services share the app's session bus, as a tray does.
      session.compositor = session.keep(await chosen.start({ ...session.xenv, ...env }));
      session.env = { ...session.compositor.env, ...env };
    }
  } catch (error) {
    await session.stop();
    throw error;
  }
  return session;
}

// A warning or critical of GLib, GTK or WebKit's libraries: each names a fault of the app (an
// object used after it went, a handler on the wrong object) that the app outlives.
const glibComplaint = /^\(.*\): [\w-]+-(WARNING|CRITICAL) \*\*.*$/gm;

// The complaints in `stderr` that none of `expected` (regular expressions) names.
export function unexpectedComplaints(stderr, expected = []) {
  return (stderr.match(glibComplaint) ?? []).filter((line) => !expected.some((known) => known.test(line)));
}

// The app as a child process; `exited` settles with its status and what it wrote to stderr.
// Stopping it fails when it printed a complaint of GLib's that `expectedComplaints` does not name.
export function launch(executable, env, args = [], { expectedComplaints = [] } = {}) {
  const child = spawn(executable, args, { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => {
    child.on("exit", (code, signal) => resolve({ code, signal, stderr }));
  });
  const stop = async () => {
    await stopApp(child);
    const complaints = unexpectedComplaints(stderr, expectedComplaints);
    if (complaints.length > 0) throw new Error(`the app ${child.pid} complained:\n${complaints.join("\n")}`);
  };
  return {
    pid: child.pid,
    exited,
    running: () => child.exitCode === null && child.signalCode === null,
    stderr: () => stderr,
    stop,
  };
}

export function run(program, args, env) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { env }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${program} ${args.join(" ")}: ${stderr || error.message}`));
      else resolve(stdout);
    });
  });
}

// The visible top-level window of the app's process, once it is mapped.
export async function findWindow(env, pid, timeoutMs = 20000) {
  // --all: xdotool otherwise takes a window matching either the process or the name.
  const search = ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", "^Orvane VPN$"];
  return until("the app's window", async () =>
    (await run("xdotool", search, env).catch(() => "")).split("\n").find(Boolean), timeoutMs);
}

export async function geometry(env, window) {
  const text = await run("xdotool", ["getwindowgeometry", "--shell", window], env);
  const fields = Object.fromEntries(text.trim().split("\n").map((line) => line.split("=")));
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
}

// A hash of the pixels of X window `window`.
export async function windowPicture(env, window) {
  return (await run("import", ["-window", window, "-format", "%#", "info:-"], env)).trim();
}

// Polls `check` until it gives a truthy value, which it returns.
export async function until(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(100);
  }
}

// Polls `read` until it gives the same truthy value twice in a row, which it returns: a picture
// once it has stopped changing.
export async function untilSettled(what, read, timeoutMs) {
  let previous;
  return until(what, async () => {
    const value = await read();
    const settled = value === previous;
    previous = value;
    return settled && value;
  }, timeoutMs);
}
