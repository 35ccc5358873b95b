// A debug build started before its development server: it shows how to start the server and
// retries, so the page appears once the server is up.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { setTimeout as pause } from "node:timers/promises";

import { appEnvironment, appPath, findWindow, launch, startDisplay, startServer } from "./harness.mjs";

let display;
let app;
let pages;

before(async () => {
  display = await startDisplay();
});

after(async () => {
  await app?.stop();
  await pages?.stop();
  await display?.stop();
});

test("the page appears once the development server is started", async () => {
  const env = appEnvironment(display.display);
  app = launch(appPath, env);
  await findWindow(env, app.pid);
  await pause(1000);
  pages = await startServer({ port: 1420, routes: { "/index.html": "version.html" } });
  assert.equal(await pages.reports.next("version", 15000), "0.1.0");
});
