// A debug build started before its development server: it shows how to start the server and
// retries, so the page appears once the server is up.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { boxOf, screenshot } from "./desktops.mjs";
import { findWindow, geometry, startSession, until } from "./harness.mjs";

let session;

before(async () => {
  session = await startSession();
});

after(() => session?.stop());

test("the page appears once the development server is started", async () => {
  const app = session.launch();
  const place = await geometry(session.env, await findWindow(session.env, app.pid));
  // That page is light text on a dark background, on a screen that is otherwise black.
  const isText = ({ r, g, b }) => r > 200 && g > 200 && b > 200;
  await until("the page that says how to start the server", async () => {
    const shot = await screenshot(session);
    const { r, g, b } = shot.pixel(place.x + 4, place.y + 4);
    return r === 0x10 && g === 0x13 && b === 0x1a && boxOf(shot, isText) !== null;
  });
  const pages = await session.serve({ port: 1420, routes: { "/index.html": "version.html" } });
  assert.equal(await pages.reports.next("version", 15000), "0.1.0");
});
