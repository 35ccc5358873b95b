// Only the application's own page reaches the native side: not frames of other origins inside it,
// and not pages of other origins that the window navigates to.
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
    routes: { "/frame.html": "frame.html", "/foreign.html": "foreign.html", "/attempts.js": "attempts.js" },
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

test("another port of the app's host gets the bridge but every call is refused", async () => {
  const got = await reports().next("foreign-localhost");
  assert.equal(got.orvane, "object");
  assert.deepEqual(got.invoke, { made: false, error: "Command connect_tunnel not allowed by ACL" });
  assert.deepEqual(got.version, { made: false, error: "Command app.version not allowed by ACL" });
  assert.deepEqual(got.handler, unreachable);
});

test("another host gets no bridge at all", async () => {
  const got = await reports().next("foreign-127.0.0.1");
  assert.equal(got.orvane, "undefined");
  assert.equal(got.webkit, "undefined");
  assert.deepEqual(got.invoke, unreachable);
  assert.deepEqual(got.handler, unreachable);
  assert.deepEqual(got.event, { made: true, result: "dispatched" });
});

test("back on the app's page, nothing the others tried has run", async () => {
  const { status, version } = await reports().next("back");
  assert.equal(status, disconnected);
  assert.equal(version, "0.1.0");
});
