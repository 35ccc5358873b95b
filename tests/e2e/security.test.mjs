// Only the application's own page reaches the native side: frames of other origins inside it
// (another host, and another port of the app's own host) find no bridge, and the window never
// leaves the app's page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession } from "./harness.mjs";
import { disconnected } from "./wire_fixtures.mjs";

let session;
let foreignPages;

before(async () => {
  session = await startSession();
  foreignPages = await session.serve({
    routes: {
      "/frame.html": "frame.html",
      "/foreign.html": () => ["text/html", "<p>foreign</p>"],
      "/attempts.js": "attempts.js",
    },
  });
  await session.serve({
    port: 1420,
    reports: foreignPages.reports,
    routes: {
      "/index.html": "security.html",
      "/attempts.js": "attempts.js",
      "/ports.json": () => ["application/json", JSON.stringify({ foreignPort: foreignPages.port })],
    },
  });
  session.launch();
});

after(() => session?.stop());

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
  assert.equal(status, JSON.stringify(disconnected));
});

test("the window stays on the app's page when sent to another origin", async () => {
  const { href, status } = await reports().next("stayed");
  assert.equal(href, "http://localhost:1420/index.html");
  assert.equal(status, JSON.stringify(disconnected));
});
