// Shared pieces of the end-to-end tests: a private X display, loopback page servers, the app
// process and reports that the pages post back. Everything started here is stopped by its PID.
import { spawn, execFile } from "node:child_process";
import { once } from "node:events";
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as pause } from "node:timers/promises";

export const pagesDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "pages");

export const appPath = required("ORVANE_APP");

export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the end-to-end tests through ctest`);
  return value;
}

// Xvfb picks a free display number itself and writes it to the descriptor we give it.
export async function startDisplay({ width = 1920, height = 1080 } = {}) {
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
  return {
    display: `:${number}`,
    async stop() {
      if (xvfb.exitCode === null) {
        process.kill(xvfb.pid, "SIGTERM");
        await once(xvfb, "exit");
      }
    },
  };
}

// Collects what pages post to /report/<name>, and hands each report to whoever waits for it.
export class Reports {
  #arrived = new Map();
  #waiting = new Map();

  add(name, body) {
    const waiter = this.#waiting.get(name);
    if (waiter) {
      this.#waiting.delete(name);
      waiter(body);
    } else {
      this.#arrived.set(name, body);
    }
  }

  next(name, timeoutMs = 20000) {
    if (this.#arrived.has(name)) {
      const body = this.#arrived.get(name);
      this.#arrived.delete(name);
      return Promise.resolve(body);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#waiting.delete(name);
        reject(new Error(`no report "${name}" within ${timeoutMs} ms`));
      }, timeoutMs);
      this.#waiting.set(name, (body) => {
        clearTimeout(timer);
        resolve(body);
      });
    });
  }
}

// A fixed port may be held for a moment by a run that is just ending: wait for it a little.
async function listen(server, port) {
  for (let attempt = 0; ; attempt++) {
    try {
      server.listen(port, "127.0.0.1");
      await once(server, "listening");
      return;
    } catch (error) {
      if (error.code !== "EADDRINUSE" || attempt === 50) throw error;
      await pause(200);
    }
  }
}

// A page server on 127.0.0.1. `routes` maps a path to a page file in pages/ or to a function
// returning [content type, body]. Reports from any origin are accepted.
export async function startServer({ port = 0, routes = {}, reports = new Reports() } = {}) {
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    response.setHeader("access-control-allow-origin", "*");
    response.setHeader("cache-control", "no-store");
    if (url.pathname.startsWith("/report/")) {
      let body = "";
      for await (const chunk of request) body += chunk;
      reports.add(decodeURIComponent(url.pathname.slice("/report/".length)), JSON.parse(body));
      response.end();
      return;
    }
    const route = routes[url.pathname];
    if (route === undefined) {
      response.statusCode = 404;
      response.end("not found");
      return;
    }
    const [type, body] =
      typeof route === "function"
        ? route(url)
        : ["text/html", await readFile(path.join(pagesDir, route))];
    response.setHeader("content-type", type);
    response.end(body);
  });
  await listen(server, port);
  return {
    port: server.address().port,
    reports,
    async stop() {
      server.closeAllConnections();
      server.close();
      await once(server, "close");
    },
  };
}

export function appEnvironment(display) {
  const env = { ...process.env, DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" };
  delete env.WAYLAND_DISPLAY;
  return env;
}

// The app as a child process; `exited` settles with its status and what it wrote to stderr.
export function launch(executable, env, args = []) {
  const child = spawn(executable, args, { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => {
    child.on("exit", (code, signal) => resolve({ code, signal, stderr }));
  });
  return {
    pid: child.pid,
    exited,
    stderr: () => stderr,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        process.kill(child.pid, "SIGTERM");
        await exited;
      }
    },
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
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    // --all: xdotool otherwise takes a window matching either the process or the name.
    const found = await run("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", "^Orvane VPN$"], env).catch(() => "");
    const id = found.split("\n").find(Boolean);
    if (id) return id;
    await pause(100);
  }
  throw new Error("the app's window did not appear");
}

export async function geometry(env, window) {
  const text = await run("xdotool", ["getwindowgeometry", "--shell", window], env);
  const fields = Object.fromEntries(text.trim().split("\n").map((line) => line.split("=")));
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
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

// openbox on the display of `env`, once it has taken the screen; stop() ends it by its PID.
export async function startWindowManager(env) {
  const child = spawn("openbox", ["--sm-disable"], { env, stdio: "ignore" });
  await until("the window manager", async () =>
    (await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], env).catch(() => "")).includes("window id"));
  return {
    async stop() {
      if (child.exitCode !== null) return;
      process.kill(child.pid, "SIGTERM");
      await once(child, "exit");
    },
  };
}
