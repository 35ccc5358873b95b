// The desktops people use, each on a private X display where the screen can be photographed and
// the real pointer moved: GNOME's compositor as a Wayland compositor drawn into the display
// (`mutter --nested`, at scale 2) and as the X11 compositing window manager, and weston drawn into
// the display. Each answers the app's environment, the display's for xdotool and screenshots, and
// stop(), which ends what it started by PID.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { appEnvironment, run, startDisplay, until } from "./harness.mjs";

// The compositor's output, in physical pixels, at its top left corner of the X screen.
const output = { width: 1280, height: 800 };

export const desktops = {
  "mutter-wayland": {
    scale: 2, wayland: true, start: (d) => nestedMutter(d),
    // GTK gives its monitors in the compositor's layout pixels, here already physical ones.
    monitorInLayoutPixels: "the monitor's size comes out doubled at scale 2",
  },
  "mutter-x11": { scale: 1, wayland: false, start: (d) => mutterX11(d) },
  // Weston 10 offers no activation protocol: nothing can bring its windows forward from elsewhere.
  weston: {
    scale: 1, wayland: true, start: (d) => weston(d),
    noActivation: "weston offers no activation protocol (xdg-activation)",
  },
};

export async function startDesktop(name) {
  const desktop = desktops[name];
  if (!desktop) throw new Error(`no desktop named ${name}`);
  const size = { width: output.width * desktop.scale, height: output.height * desktop.scale };
  const display = await startDisplay(size);
  const xenv = appEnvironment(display.display);
  const runtime = await mkdtemp(path.join(tmpdir(), "orvane-desktop-"));
  let compositor;
  try {
    compositor = await desktop.start({ name, desktop, size, xenv, runtime });
  } catch (error) {
    await display.stop();
    await rm(runtime, { recursive: true, force: true });
    throw error;
  }
  return {
    name,
    scale: desktop.scale,
    wayland: desktop.wayland,
    size,
    xenv,
    env: compositor.env,
    async stop() {
      await compositor.stop();
      await display.stop();
      await rm(runtime, { recursive: true, force: true });
    },
  };
}

function started(child, what, log) {
  let output = "";
  child.stdout?.on("data", (chunk) => (output += chunk));
  child.stderr?.on("data", (chunk) => (output += chunk));
  child.on("exit", (code) => log.exited = `${what} ended (${code}): ${output.slice(-2000)}`);
  return async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    process.kill(child.pid, "SIGTERM");
    await once(child, "exit");
  };
}

async function waylandCompositor(program, args, env, { runtime, name }) {
  const socket = `orvane-${name}-${process.pid}`;
  const log = {};
  const child = spawn(program, args(socket), { env: { ...env, XDG_RUNTIME_DIR: runtime }, stdio: ["ignore", "pipe", "pipe"] });
  const stop = started(child, program, log);
  try {
    await until(`${program}'s socket`, () => {
      if (log.exited) throw new Error(log.exited);
      return existsSync(path.join(runtime, socket));
    }, 20000);
  } catch (error) {
    await stop();
    throw error;
  }
  const appEnv = { ...env, XDG_RUNTIME_DIR: runtime, WAYLAND_DISPLAY: socket, GDK_BACKEND: "wayland" };
  delete appEnv.DISPLAY;
  return { env: appEnv, stop };
}

function nestedMutter({ desktop, size, xenv, runtime, name }) {
  const env = {
    ...xenv,
    MUTTER_DEBUG_DUMMY_MODE_SPECS: `${size.width}x${size.height}`,
    MUTTER_DEBUG_DUMMY_MONITOR_SCALES: String(desktop.scale),
  };
  return waylandCompositor("mutter", (socket) => ["--nested", "--wayland", "--no-x11", "--sm-disable", "--wayland-display", socket], env, { runtime, name });
}

function weston({ desktop, size, xenv, runtime, name }) {
  return waylandCompositor("weston", (socket) => [
    "--backend=x11-backend.so", "--use-pixman", `--width=${size.width / desktop.scale}`,
    `--height=${size.height / desktop.scale}`, `--scale=${desktop.scale}`, `--socket=${socket}`, "--idle-time=0",
  ], xenv, { runtime, name });
}

async function mutterX11({ xenv, runtime }) {
  const log = {};
  const child = spawn("mutter", ["--x11", "--replace", "--sm-disable"], { env: { ...xenv, XDG_RUNTIME_DIR: runtime }, stdio: ["ignore", "pipe", "pipe"] });
  const stop = started(child, "mutter", log);
  try {
    await until("mutter as the window manager", async () => {
      if (log.exited) throw new Error(log.exited);
      return (await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], xenv).catch(() => "")).includes("window id");
    }, 20000);
  } catch (error) {
    await stop();
    throw error;
  }
  return { env: xenv, stop };
}

// The desktop's screen as RGB bytes, with a reader of one pixel.
export async function screenshot(desktop) {
  const bytes = await new Promise((resolve, reject) => {
    const child = spawn("import", ["-window", "root", "-depth", "8", "rgb:-"], { env: desktop.xenv, stdio: ["ignore", "pipe", "ignore"] });
    const chunks = [];
    child.stdout.on("data", (chunk) => chunks.push(chunk));
    child.on("exit", (code) => (code === 0 ? resolve(Buffer.concat(chunks)) : reject(new Error(`import ended (${code})`))));
  });
  const { width, height } = desktop.size;
  const pixel = (x, y) => {
    const at = (y * width + x) * 3;
    return { r: bytes[at], g: bytes[at + 1], b: bytes[at + 2] };
  };
  return { width, height, pixel };
}

// The smallest rectangle holding every pixel that `matches`, or null.
export function boxOf(shot, matches) {
  let left = Infinity, top = Infinity, right = -1, bottom = -1;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      if (!matches(shot.pixel(x, y))) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}
