// The real interface in the real app: the page built from ui/, served as the development server
// would serve it, driven by mouse and keyboard through the X server. Screenshots at 940x680 and
// 800x600 are saved under screenshots/ in the test's working directory (the build tree).
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { appPath, findWindow, launch, run, startSession, until, untilSettled } from "./harness.mjs";
import { pagesDir } from "./page_server.mjs";
import { catalogue, frankfurt, notConfigured } from "./wire_fixtures.mjs";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui");
const screenshots = path.resolve("screenshots");

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2" };

let session;
let pages;
let distDir;

async function buildPage() {
  distDir = await mkdtemp(path.join(os.tmpdir(), "orvane-ui-"));
  const vite = path.join(uiDir, "node_modules/vite/bin/vite.js");
  // The test build: the shipped page plus the hook the driver reads it through.
  const args = [vite, "build", "--mode", "test", "--outDir", distDir, "--emptyOutDir", "--logLevel", "warn"];
  await new Promise((resolve, reject) =>
    execFile(process.execPath, args, { cwd: uiDir },
      (error, _out, stderr) => (error ? reject(new Error(`page build failed: ${stderr}`)) : resolve())),
  );
}

async function pageRoutes() {
  const routes = {};
  const driver = await readFile(path.join(pagesDir, "interface_driver.js"));
  routes["/interface_driver.js"] = () => ["text/javascript", driver];
  const index = (await readFile(path.join(distDir, "index.html"), "utf8")).replace(
    "</body>",
    '<script type="module" src="/interface_driver.js"></script></body>',
  );
  routes["/index.html"] = () => ["text/html", index];
  for (const entry of await readdir(path.join(distDir, "assets"))) {
    const body = await readFile(path.join(distDir, "assets", entry));
    routes[`/assets/${entry}`] = () => [types[path.extname(entry)] ?? "application/octet-stream", body];
  }
  return routes;
}

before(async () => {
  await buildPage();
  session = await startSession();
  pages = await session.serve({ port: 1420, routes: await pageRoutes() });
  await mkdir(screenshots, { recursive: true });
});

after(async () => {
  await session?.stop();
  if (distDir) await rm(distDir, { recursive: true, force: true });
});

test("select a server, connect, see the reason, disconnect; save, show and forget a session token", async () => {
  const { env } = session;
  const app = launch(appPath, env);
  try {
    const window = await findWindow(env, app.pid);
    const xdotool = (...args) => run("xdotool", args, env);

    let latest;
    // Waits for the page to show what `check` looks for; it reports after every change.
    const shows = (what, check, timeoutMs = 15000) => until(`the page to show ${what}`, () => {
      latest = pages.reports.newest("snapshot");
      return latest && check(latest.snapshot, latest.layout) && latest;
    }, timeoutMs).catch((error) => assert.fail(`${error.message}; last report: ${JSON.stringify(latest?.snapshot, null, 1)}`));
    const click = async (id) => {
      const at = latest.controls[id];
      assert.ok(at, `no control ${id} on the page`);
      await xdotool("mousemove", "--window", window, String(at.x), String(at.y), "click", "1");
    };
    // The window shows a frame some time after the page rendered it; take the picture once two
    // captures in a row agree, and make sure it is not an empty window.
    const shoot = async (name) => {
      const file = path.join(screenshots, name);
      await untilSettled(`a settled picture for ${name}`, async () => {
        await run("import", ["-window", window, file], env);
        return run("identify", ["-format", "%#", file], env);
      }, 15000);
      const colours = Number(await run("convert", [file, "-format", "%k", "info:"], env));
      assert.ok(colours > 100, `${name} looks empty (${colours} colours)`);
    };

    const first = await shows("its first loads", (s) => s.servers.length > 0 && s.diagnostics.os !== "…" && s.topBarState !== "Checking…");
    assert.equal(first.snapshot.outsideApp, false);
    assert.equal(first.snapshot.version, "v0.1.0");
    assert.deepEqual(first.snapshot.servers, catalogue.map((server) => server.id));
    assert.equal(first.snapshot.topBarState, "Disconnected");
    assert.equal(first.snapshot.diagnostics.wireguard_driver, "WireGuard\u00ae 0.0.20210914 (ChaCha20-Poly1305 / Curve25519)");
    assert.equal(first.snapshot.stats.received, "0 B");
    assert.equal(first.snapshot.connectEnabled, false, "nothing selected yet");
    assert.deepEqual(first.snapshot.errors, []);

    // The list is a radio group: a click selects, the arrow keys move the selection.
    await click(`server-${frankfurt.serverId}`);
    await shows("Frankfurt selected", (s) => s.selectedId === frankfurt.serverId && s.connectEnabled);
    await xdotool("key", "Down");
    await shows("New York selected by keyboard", (s) => s.selectedId === "f0000000-0000-0000-0000-000000000004");
    await xdotool("key", "Up");
    await shows("Frankfurt selected again", (s) => s.selectedId === frankfurt.serverId);
    await click("connect-button");
    const refused = await shows("the refusal and the stored error", (s) => s.attempt.state !== null && s.status.state === "Error");
    assert.deepEqual(refused.snapshot.attempt, { title: "Could not connect to Frankfurt, Germany", state: "Unsupported", reason: notConfigured });
    assert.deepEqual(
      {
        city: refused.snapshot.status.serverCity,
        country: refused.snapshot.status.countryCode,
        message: refused.snapshot.status.errorMessage,
        tunnel: refused.snapshot.status.isRealTunnelActive,
      },
      { city: "Frankfurt", country: "DE", message: notConfigured, tunnel: "Not active" },
    );
    assert.equal(refused.snapshot.topBarState, "Error");
    assert.deepEqual(refused.snapshot.errors, []);
    assert.deepEqual(refused.layout, { width: 940, height: 680, scrollsSideways: false, cardsInside: true });
    await shoot("interface-940x680.png");

    await xdotool("windowsize", window, "800", "600");
    const small = await shows("the 800x600 layout", (_, layout) => layout.width === 800 && layout.height === 600);
    assert.equal(small.layout.scrollsSideways, false);
    assert.equal(small.layout.cardsInside, true);
    await shoot("interface-800x600.png");

    await click("disconnect-button");
    const cleared = await shows("the cleared status", (s) => s.attempt.title === "Disconnected" && s.status.state === "Disconnected");
    assert.equal(cleared.snapshot.status.serverName, "—");
    assert.equal(cleared.snapshot.status.errorMessage, "—");
    assert.equal(cleared.snapshot.topBarState, "Disconnected");
    assert.equal(cleared.snapshot.disconnectEnabled, false);

    assert.equal(cleared.snapshot.session.summary, "No session token saved");
    await click("session-input");
    await xdotool("type", "--delay", "20", "  e2e-token-123 ");
    await xdotool("key", "Return");
    await shows("the saved session", (s) => s.session.summary === "Session token saved" && s.session.notice === "Session token saved.");
    await click("session-reveal");
    const shown = await shows("the saved token on request", (s) => s.session.revealed !== "");
    assert.equal(shown.snapshot.session.revealed, "e2e-token-123");
    await click("session-forget");
    const forgotten = await shows("the forgotten session", (s) => s.session.notice === "Session token forgotten.");
    assert.equal(forgotten.snapshot.session.summary, "No session token saved");
    assert.equal(forgotten.snapshot.session.revealed, "");
    assert.deepEqual(forgotten.snapshot.errors, []);
  } finally {
    await app.stop();
  }
});
