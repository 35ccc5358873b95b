// Only the application's own page reaches the native side: frames of other origins inside it
// (another host, and another port of the app's own host) find no bridge, and the window never
// leaves the app's page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { appEnvironment, appPath, launch, startDisplay, startServer } from "./harness.mjs";

const disconnected = JSON.stringify({
  state: "disconnected", serverId: null, serverName: null, serverCity: null, countryCode: null,
  tunnelIp: null, publicIp: null, stats: null, errorMessage: null, isRealTunnelActive: false,
});

let display;
let appPages;
let foreignPages;
let app;

before(async () => {
  display = await startDisplay();
  foreignPages = await startServer({
    routes: {
      "/frame.html": "frame.html",
      "/foreign.html": () => ["text/html", "<p>foreign</p>"],
      "/attempts.js": "attempts.js",
    },
  });
  appPages = await startServer({
    port: 1420,
    reports: foreignPages.reports,
    routes: {
      "/index.html": "security.html",
      "/attempts.js": "attempts.js",
      "/ports.json": () => ["application/json", JSON.stringify({ foreignPort: foreignPages.port })],
    },
  });
  app = launch(appPath, appEnvironment(display.display));
});

after(async () => {
  await app?.stop();
  await appPages?.stop();
  await foreignPages?.stop();
  await display?.stop();
});

const reports = () => foreignPages.reports;
const unreachable = { made: false, error: "TypeError" };

test("cross-origin frames find no bridge and cannot reach the app page's", async () => {
  for (const host of ["127.0.0.1", "localhost"]) {
    const { own, parent } = await reports().next(`frame-${host}`);
    assert.equal(own.orvane, "undefined", host);
    assert.equal(own.webkit, "undefined", host);
    assert.deepEqual(own.invoke, unreachable, host);
    assert.deepEqual(own.handler, unreachable, host);
    // The parent is of another origin: its properties and events are out of reach.
    for (const key of ["invoke", "version", "handler", "event"]) {
      assert.equal(parent[key].made, false, `${host} parent ${key}`);
      assert.equal(parent[key].error, "SecurityError", `${host} parent ${key}`);
    }
  }
  const { status } = await reports().next("after-frames");
  assert.equal(status, disconnected);
});

test("the window stays on the app's page when sent to another origin", async () => {
  const { href, status } = await reports().next("stayed");
  assert.equal(href, "http://localhost:1420/index.html");
  assert.equal(status, disconnected);
});
