// A debug build started before its development server: it shows how to start the server and
// retries, so the page appears once the server is up.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { setTimeout as pause } from "node:timers/promises";

import { findWindow, startSession } from "./harness.mjs";

let session;

before(async () => {
  session = await startSession();
});

after(() => session?.stop());

test("the page appears once the development server is started", async () => {
  const app = session.launch();
  await findWindow(session.env, app.pid);
  await pause(1000);
  const pages = await session.serve({ port: 1420, routes: { "/index.html": "version.html" } });
  assert.equal(await pages.reports.next("version", 15000), "0.1.0");
});
