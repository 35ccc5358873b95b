// The window as the desktop sees it, start-up without a display, and a normal close.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { appEnvironment, appPath, findWindow, geometry, launch, required, run, startSession, until } from "./harness.mjs";

const closeWindow = required("ORVANE_CLOSE_WINDOW");
const screen = { width: 1920, height: 1080 };

let session;

before(async () => {
  session = await startSession();
  await session.serve({ port: 1420, routes: { "/index.html": "plain.html" } });
});

after(() => session?.stop());

test("the window opens centred at 940x680, undecorated, and cannot shrink below 800x600; closing it ends the process with status 0", async () => {
  const { env } = session;
  const app = launch(appPath, env);
  try {
    const window = await findWindow(env, app.pid);
    assert.deepEqual(await geometry(env, window), {
      x: (screen.width - 940) / 2, y: (screen.height - 680) / 2, width: 940, height: 680,
    });
    // No frame or title bar: the window asks for no decorations (Motif hints, decorations 0).
    const hints = await run("xprop", ["-id", window, "_MOTIF_WM_HINTS"], env);
    assert.match(hints, /= 0x2, 0x0,/);
    assert.match(await run("xprop", ["-id", window, "WM_NORMAL_HINTS"], env), /minimum size: 800 by 600/);

    // Asked for less, the window ends at its minimum: a window left at 940x680 would say nothing.
    await run("xdotool", ["windowsize", window, "500", "400"], env);
    let now;
    await until("the window at 800x600", async () => {
      now = await geometry(env, window);
      return now.width === 800 && now.height === 600;
    }).catch((error) => assert.fail(`${error.message}: at ${JSON.stringify(now)}`));

    await run(closeWindow, [window], env);
    const { code, signal, stderr } = await app.exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr.slice(-4000));
  } finally {
    await app.stop();
  }
});

// main reads no arguments: with them the process fails the same way.
for (const args of [[], ["--help", "--version", "x"]]) {
  test(`without a display, start-up fails with status 101 and says why (arguments: ${JSON.stringify(args)})`, async () => {
    const env = appEnvironment("");
    delete env.DISPLAY;
    const { code, stderr } = await launch(appPath, env, args).exited;
    assert.equal(code, 101);
    assert.match(stderr, /^error while running Orvane VPN desktop application: .*display/m);
  });
}
