// The desktops people use, each drawn into a session's private X display, where the screen can be
// photographed and the real pointer moved (startSession({ desktop }) in harness.mjs): GNOME's
// compositor as a Wayland compositor (`mutter --nested`, at scale 2 and 1.5, and on two monitors)
// and as the X11 compositing window manager, GNOME Shell, KDE's kwin as a Wayland compositor (on
// two monitors) and as the X11 compositing window manager, weston, sway (at scale 2 and 1.5), and
// openbox with a compositing manager. Each start answers the app's environment and stop(), which
// ends what it started by PID.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { run, until } from "./harness.mjs";

// The compositor's output at the top left of the X screen, which is just as big (weston's screen
// is a row taller, see below); in physical pixels, the logical ones times the scale.
const output = (scale) => ({ width: 1280 * scale, height: 800 * scale });

// Two monitors of the one output size side by side, the primary on the left, drawn into a screen
// just as wide.
const twoMonitors = {
  screen: { width: 2 * output(1).width, height: output(1).height },
  monitors: [{ x: 0, y: 0 }, { x: output(1).width, y: 0 }],
};

// Where mutter puts a new window when no other is in its way, on the monitor holding the pointer
// (`monitor`: its place and size; nested, mutter keeps the monitor it first found the pointer on):
// it tiles windows of that size across the monitor, a pixel apart, and centres the tiles, the room
// they leave split evenly left and right and a third of it above. The window is its frame, which
// is the visible window.
const mutterPlacement = (monitor, window) => ({
  x: monitor.x + Math.floor((monitor.width % (window.width + 1)) / 2),
  y: monitor.y + Math.floor((monitor.height % (window.height + 1)) / 3),
});

export const desktops = {
  "mutter-wayland": { scale: 2, wayland: true, size: output(2), start: (xenv) => mutterWayland(xenv, 2) },
  // A fractional scale, which GTK 3 draws at the next whole one for mutter to shrink. With its
  // framebuffers scaled, nested mutter draws its screen into its window in its layout's units.
  "mutter-wayland-1.5": {
    scale: 1.5,
    drawnScale: 1,
    wayland: true,
    size: output(1.5),
    screen: output(1),
    start: (xenv) => mutterWayland(xenv, 1.5),
  },
  "mutter-two-monitors": {
    scale: 1,
    wayland: true,
    size: output(1),
    ...twoMonitors,
    placement: mutterPlacement,
    start: (xenv) => mutterWayland(xenv, 1, 2),
  },
  "mutter-x11": { scale: 1, wayland: false, size: output(1), start: (xenv) => mutterX11(xenv) },
  // GNOME Shell as the X11 compositing window manager, with its AppIndicator extension as the
  // desktop's tray. Its top bar holds the top of the screen: windows are placed and maximised below.
  "gnome-shell": {
    scale: 1,
    wayland: false,
    size: output(1),
    topBar: 32,
    start: (xenv) => gnomeShell(xenv),
  },
  // kwin puts the pointer back where the press was as a move starts, so that the window does not
  // jump: the pointer's later steps move it from there.
  "kwin-x11": { scale: 1, wayland: false, size: output(1), start: (xenv) => kwinX11(xenv) },
  // kwin centres a new window on the monitor holding the pointer, and moves a window from where
  // the move began. It draws frames of its own (Breeze's) for windows that do not say they draw
  // theirs.
  "kwin-wayland": {
    scale: 1,
    wayland: true,
    size: output(1),
    ...twoMonitors,
    framesOfItsOwn: true,
    placement: (monitor, window) => ({
      x: monitor.x + Math.floor((monitor.width - window.width) / 2),
      y: monitor.y + Math.floor((monitor.height - window.height) / 2),
    }),
    movesFromMoveStart: true,
    start: (xenv) => kwinWayland(xenv, 2),
  },
  // weston's X11 backend follows the pointer only once it has seen it enter its window, and under
  // load it can miss the entry as it starts; a screen one row taller than the output leaves room
  // to bring the pointer in again.
  weston: {
    scale: 1,
    wayland: true,
    size: output(1),
    screen: { width: 1280, height: 801 },
    start: async (xenv) => {
      const compositor = await waylandCompositor("weston", (socket) => [
        "--backend=x11-backend.so", "--use-pixman", "--width=1280", "--height=800", `--socket=${socket}`, "--idle-time=0",
      ], xenv);
      await run("xdotool", ["mousemove", "640", "800", "mousemove", "640", "400"], xenv);
      return compositor;
    },
    // Weston 10 offers no activation protocol: nothing can bring its windows forward from elsewhere.
    noActivation: "weston offers no activation protocol (xdg-activation)",
  },
  // A window manager that does not read a client-side frame's extents, with a compositing
  // manager: the window has edges of its own.
  "openbox-xcompmgr": { scale: 1, wayland: false, size: output(1), ownEdges: true, start: (xenv) => openboxComposited(xenv) },
  // A tiling compositor, here with its windows floating, as the other desktops' are; `tile` tiles
  // the app's window as sway does by default. It moves a window from where the move began, and
  // gives a client-side frame's margins no input, so the window has edges of its own.
  sway: swayAt(2),
  "sway-1.5": swayAt(1.5),
};

function swayAt(scale) {
  return {
    scale,
    wayland: true,
    size: output(scale),
    movesFromMoveStart: true,
    ownEdges: true,
    start: (xenv) => sway(xenv, scale),
    tile: (session, pid) => run("swaymsg", [`[pid=${pid}]`, "floating", "disable"], session.env),
    close: (session, pid) => run("swaymsg", [`[pid=${pid}]`, "kill"], session.env),
    noMinimize: "sway has no minimised windows",
    // sway 1.7 focuses an activated floating window but leaves it where it is in the stack.
    focusesWithoutRaising: true,
    noMaximize: "sway has no maximised windows",
  };
}

// `child` with what it writes kept for the error when it ends early; stop() ends it by its PID.
function watched(child, program) {
  let written = "";
  child.stdout.on("data", (chunk) => (written += chunk));
  child.stderr.on("data", (chunk) => (written += chunk));
  const state = { ended: null, output: () => written };
  child.on("exit", (code) => (state.ended = `${program} ended (${code}): ${written.slice(-2000)}`));
  state.stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    process.kill(child.pid, "SIGTERM");
    await once(child, "exit");
  };
  return state;
}

// Waits for `ready`, failing at once if the compositor ends first; stops it on failure.
async function startedOrStopped(compositor, what, ready, cleanUp = async () => {}) {
  const stop = async () => {
    await compositor.stop();
    await cleanUp();
  };
  try {
    await until(what, async () => {
      if (compositor.ended) throw new Error(compositor.ended);
      return ready();
    }, 20000);
  } catch (error) {
    await stop();
    throw error;
  }
  return stop;
}

// `ownEnv(runtime)` is added to the compositor's environment only; `command` wraps its command line.
async function waylandCompositor(program, args, env, { ownEnv = () => ({}), command = (line) => line } = {}) {
  const runtime = await mkdtemp(path.join(tmpdir(), "orvane-desktop-"));
  const socket = `orvane-${program}-${process.pid}`;
  const child = spawn(...command([program, args(socket)]), {
    env: { ...env, XDG_RUNTIME_DIR: runtime, ...ownEnv(runtime) },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const stop = await startedOrStopped(watched(child, program), `${program}'s socket`,
    () => existsSync(path.join(runtime, socket)), () => rm(runtime, { recursive: true, force: true }));
  const appEnv = { ...env, XDG_RUNTIME_DIR: runtime, WAYLAND_DISPLAY: socket, GDK_BACKEND: "wayland" };
  delete appEnv.DISPLAY;
  return { env: appEnv, stop };
}

// mutter nested, `monitors` outputs side by side at `scale`, with settings of its own. It scales at fractions only
// with its framebuffers scaled, an experimental feature; at whole scales it scales nothing and
// lays out its screen in device pixels.
async function mutterWayland(xenv, scale, monitors = 1) {
  const settings = await mkdtemp(path.join(tmpdir(), "orvane-mutter-"));
  const features = Number.isInteger(scale) ? "" : "'scale-monitor-framebuffer'";
  await mkdir(path.join(settings, "glib-2.0", "settings"), { recursive: true });
  await writeFile(path.join(settings, "glib-2.0", "settings", "keyfile"),
    `[org/gnome/mutter]\nexperimental-features=[${features}]\n`);
  const removeSettings = () => rm(settings, { recursive: true, force: true });
  const compositor = await waylandCompositor("mutter", (socket) => ["--nested", "--wayland", "--no-x11", "--sm-disable", "--wayland-display", socket], {
    ...xenv,
    MUTTER_DEBUG_DUMMY_MODE_SPECS: `${output(scale).width}x${output(scale).height}`,
    MUTTER_DEBUG_DUMMY_MONITOR_SCALES: Array(monitors).fill(scale).join(","),
    MUTTER_DEBUG_NUM_DUMMY_MONITORS: String(monitors),
  }, { ownEnv: () => ({ GSETTINGS_BACKEND: "keyfile", XDG_CONFIG_HOME: settings }) }).catch(async (error) => {
    await removeSettings();
    throw error;
  });
  return {
    env: compositor.env,
    stop: async () => {
      await compositor.stop();
      await removeSettings();
    },
  };
}

// kwin with `outputs` outputs side by side, each a window of the X display, with a home of its own
// for the settings it writes. The program carries a file capability (CAP_SYS_RESOURCE) that a
// container's bounding set may lack, and then it cannot be started at all; in a user namespace of
// its own, as the same user, it has every capability of that namespace.
async function kwinWayland(xenv, outputs) {
  const compositor = await waylandCompositor("kwin_wayland", (socket) => [
    "--x11-display", xenv.DISPLAY, "--socket", socket, "--width", String(output(1).width), "--height", String(output(1).height),
    "--output-count", String(outputs), "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
  ], xenv, {
    ownEnv: (runtime) => ({ HOME: runtime, XDG_CONFIG_HOME: path.join(runtime, "config"), XDG_CACHE_HOME: path.join(runtime, "cache"), XDG_DATA_HOME: path.join(runtime, "data") }),
    command: ([program, args]) => ["unshare", ["--user", "--map-current-user", program, ...args]],
  });
  try {
    // kwin lays its outputs out left to right in the order it opens their windows, which it opens
    // all at the X screen's top left: each goes where its output lies.
    const windows = await until("kwin's output windows", async () => {
      const tree = await run("xwininfo", ["-root", "-children"], xenv).catch(() => "");
      const found = [...tree.matchAll(/^\s*(0x[0-9a-f]+) "KDE Wayland Compositor /gm)].map(([, id]) => Number(id)).sort((a, b) => a - b);
      return found.length === outputs && found;
    });
    for (const [index, window] of windows.entries()) {
      await run("xdotool", ["windowmove", String(window), String(index * output(1).width), "0"], xenv);
    }
  } catch (error) {
    await compositor.stop();
    throw error;
  }
  return compositor;
}

// sway's own background would be dark grey: black, as the other desktops'. An activated window it
// would only mark urgent; told to, it focuses it.
const swayConfig = (scale) => `
output * resolution ${output(scale).width}x${output(scale).height} scale ${scale} background #000000 solid_color
for_window [title=".*"] floating enable
focus_on_window_activation focus
xwayland disable
`;

async function sway(xenv, scale) {
  const runtime = await mkdtemp(path.join(tmpdir(), "orvane-desktop-"));
  const config = path.join(runtime, "config");
  await writeFile(config, swayConfig(scale));
  const env = { ...xenv, XDG_RUNTIME_DIR: runtime, WLR_BACKENDS: "x11", WLR_RENDERER: "pixman", WLR_X11_OUTPUTS: "1" };
  // sway refuses to start as root: as root, it runs as nobody in a user namespace of its own.
  const command = process.getuid() === 0
    ? ["unshare", ["--user", "--map-user=65534", "--map-group=65534", "sway", "-c", config]]
    : ["sway", ["-c", config]];
  const child = spawn(...command, { env, stdio: ["ignore", "pipe", "pipe"] });
  const sockets = async () => {
    const names = await readdir(runtime);
    const wayland = names.find((name) => /^wayland-\d+$/.test(name));
    const ipc = names.find((name) => /^sway-ipc\..*\.sock$/.test(name));
    return wayland && ipc && { wayland, ipc: path.join(runtime, ipc) };
  };
  let found;
  const stop = await startedOrStopped(watched(child, "sway"), "sway's sockets", async () => (found = await sockets()),
    () => rm(runtime, { recursive: true, force: true }));
  const appEnv = { ...xenv, XDG_RUNTIME_DIR: runtime, WAYLAND_DISPLAY: found.wayland, SWAYSOCK: found.ipc, GDK_BACKEND: "wayland" };
  delete appEnv.DISPLAY;
  return { env: appEnv, stop };
}

// An X client of the display, once `ready` says it has taken its part; answers its stop().
function x11Program(program, args, xenv, what, ready) {
  const child = spawn(program, args, { env: xenv, stdio: ["ignore", "pipe", "pipe"] });
  return startedOrStopped(watched(child, program), what, ready);
}

const windowManagerReady = (xenv) => async () =>
  (await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], xenv).catch(() => "")).includes("window id");

async function mutterX11(xenv) {
  const stop = await x11Program("mutter", ["--x11", "--replace", "--sm-disable"], xenv, "mutter as the window manager",
    windowManagerReady(xenv));
  return { env: xenv, stop };
}

const appIndicatorExtension = "ubuntu-appindicators@ubuntu.com";

// A system bus of the shell's own: it asks the system's services (logind, accounts, power) for
// what it shows, and finds none there, as on a machine without them.
const systemBusConfig = (folder) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=${folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
`;

async function privateSystemBus(folder) {
  const config = path.join(folder, "system-bus.conf");
  await writeFile(config, systemBusConfig(folder));
  const child = spawn("dbus-daemon", ["--nofork", "--print-address=1", `--config-file=${config}`],
    { stdio: ["ignore", "pipe", "pipe"] });
  const daemon = watched(child, "dbus-daemon");
  const address = () => /^unix:\S+/m.exec(daemon.output())?.[0];
  const stop = await startedOrStopped(daemon, "the shell's system bus", address);
  return { address: address(), stop };
}

// GNOME Shell with settings, a home and a system bus of its own, in a folder it leaves behind; its
// settings in a key file, where the AppIndicator extension is enabled. restart() ends the shell
// and starts it again, as a desktop does when the shell fails.
async function gnomeShell(xenv) {
  const folder = await mkdtemp(path.join(tmpdir(), "orvane-gnome-shell-"));
  const home = path.join(folder, "home");
  await mkdir(path.join(home, ".config", "glib-2.0", "settings"), { recursive: true });
  await writeFile(path.join(home, ".config", "glib-2.0", "settings", "keyfile"),
    [
      `[org/gnome/shell]\nenabled-extensions=['${appIndicatorExtension}']`,
      // No banners over the top bar, such as the one that says there is no screen lock here.
      "[org/gnome/desktop/notifications]\nshow-banners=false",
      "[org/gnome/desktop/screensaver]\nlock-enabled=false",
      "",
    ].join("\n"));
  const removeFolder = () => rm(folder, { recursive: true, force: true });
  const systemBus = await privateSystemBus(folder).catch(async (error) => {
    await removeFolder();
    throw error;
  });
  const env = {
    ...xenv,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local", "share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_STATE_HOME: path.join(home, ".local", "state"),
    XDG_RUNTIME_DIR: folder,
    XDG_SESSION_TYPE: "x11",
    GSETTINGS_BACKEND: "keyfile",
    DBUS_SYSTEM_BUS_ADDRESS: systemBus.address,
  };
  let shell = null;
  const start = async () => {
    const child = spawn("gnome-shell", ["--x11", "--replace", "--sm-disable"], { env, stdio: ["ignore", "pipe", "pipe"] });
    const state = watched(child, "gnome-shell");
    // Printed once its start-up is complete, which is when the extension shows its icons.
    const stop = await startedOrStopped(state, "GNOME Shell started", () => state.output().includes("GNOME Shell started at"));
    shell = { log: state.output, stop };
    // It starts in its overview; a person leaves it with Escape.
    const overviewShown = async () => (await run("gdbus", ["call", "--session", "--dest", "org.gnome.Shell",
      "--object-path", "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell",
      "OverviewActive"], env)).includes("true");
    await until("the overview left", async () => {
      if (!(await overviewShown())) return true;
      await run("xdotool", ["key", "Escape"], env);
      return false;
    }).catch(async (error) => {
      await stop();
      throw error;
    });
  };
  try {
    await start();
  } catch (error) {
    await systemBus.stop();
    await removeFolder();
    throw error;
  }
  let earlierLogs = "";
  return {
    env: xenv,
    // What every shell started so far has written.
    log: () => earlierLogs + shell.log(),
    restart: async () => {
      earlierLogs += shell.log();
      await shell.stop();
      await start();
    },
    stop: async () => {
      await shell.stop();
      await systemBus.stop();
      await removeFolder();
    },
  };
}

// kwin composites with OpenGL, here Mesa's software renderer; it takes the screen before its
// compositor is up, so it is ready once it says on the session bus that it composites.
async function kwinX11(xenv) {
  const compositing = async () => (await run("gdbus", [
    "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Compositor",
    "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.kwin.Compositing", "active",
  ], xenv).catch(() => "")).includes("true");
  const stop = await x11Program("kwin_x11", ["--replace"], xenv, "kwin compositing", async () =>
    (await windowManagerReady(xenv)()) && compositing());
  return { env: xenv, stop };
}

async function openboxComposited(xenv) {
  const stopOpenbox = await x11Program("openbox", ["--sm-disable"], xenv, "openbox", windowManagerReady(xenv));
  // xcompmgr names the window it holds the compositing manager's selection with.
  const stopCompositor = await x11Program("xcompmgr", [], xenv, "xcompmgr", async () =>
    (await run("xwininfo", ["-root", "-tree"], xenv).catch(() => "")).includes('"xcompmgr"'))
    .catch(async (error) => {
      await stopOpenbox();
      throw error;
    });
  return {
    env: xenv,
    stop: async () => {
      await stopCompositor();
      await stopOpenbox();
    },
  };
}

// The session's screen as RGB bytes, with a reader of one pixel.
export async function screenshot(session) {
  const bytes = await new Promise((resolve, reject) => {
    const child = spawn("import", ["-window", "root", "-depth", "8", "rgb:-"], { env: session.xenv, stdio: ["ignore", "pipe", "ignore"] });
    const chunks = [];
    child.stdout.on("data", (chunk) => chunks.push(chunk));
    child.on("exit", (code) => (code === 0 ? resolve(Buffer.concat(chunks)) : reject(new Error(`import ended (${code})`))));
  });
  const { width, height } = session.display.size;
  const pixel = (x, y) => {
    const at = (y * width + x) * 3;
    return { r: bytes[at], g: bytes[at + 1], b: bytes[at + 2] };
  };
  return { width, height, pixel };
}

// The smallest rectangle holding every pixel that `matches` (given the pixel and its place), or null.
export function boxOf(shot, matches) {
  let left = Infinity, top = Infinity, right = -1, bottom = -1;
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      if (!matches(shot.pixel(x, y), x, y)) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}
