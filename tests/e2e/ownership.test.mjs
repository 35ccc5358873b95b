// The window belongs to the app's page: a frame of another origin cannot replace the window,
// open addresses, start a download or show a dialog; the app's own page keeps its dialogs; and
// what the page asks for is bounded, with every call settling.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdir, readdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, test } from "node:test";

import { run, startSession, until, untilSettled, windowPicture } from "./harness.mjs";
import { installRecorder } from "./recorder.mjs";

let session;
let recorder;
let home;
let foreign;
let page;
let app;
let env;
let window;

before(async () => {
  recorder = await installRecorder();
  // Downloads would land here.
  home = path.join(recorder.folder, "home");
  await mkdir(path.join(home, "Downloads"), { recursive: true });
  await writeFile(path.join(recorder.env.XDG_CONFIG_HOME, "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  session = await startSession({ env: { ...recorder.env, HOME: home } });
  ({ env } = session);
  foreign = await session.serve({
    routes: {
      "/frame.html": "hostile_frame.html",
      "/took-over.html": () => ["text/html", "<script>fetch('/report/took-over', { method: 'POST', body: '{}' })</script>"],
    },
  });
  ({ page, app, window } = await session.startDrivenApp());
});

after(async () => {
  await session?.stop();
  await recorder?.remove();
});

async function filesUnder(folder) {
  const entries = await readdir(folder, { recursive: true, withFileTypes: true });
  return entries.filter((entry) => entry.isFile()).map((entry) => path.join(entry.parentPath ?? entry.path, entry.name));
}

test("a frame of another origin cannot replace the window, open addresses, download or show dialogs", async () => {
  const attempts = await page.run(`
    const frame = Object.assign(document.createElement("iframe"), { src: "http://127.0.0.1:${foreign.port}/frame.html" });
    frame.style = "position: fixed; left: 0; top: 0; width: 400px; height: 400px; border: 0";
    const report = new Promise((resolve) => window.addEventListener("message", (event) => resolve(event.data), { once: true }));
    window.frameClicks = 0;
    window.addEventListener("message", (event) => event.data?.clicked && frameClicks++);
    stage.append(frame);
    return await report;
  `);
  // Refused dialogs answer at once, with the answers of a dismissed dialog.
  assert.equal(attempts.confirmed, false);
  assert.equal(attempts.prompted, null);
  assert.ok(attempts.ms < 5000, `the frame's dialogs took ${attempts.ms} ms: one was shown`);

  for (const [done, y] of [40, 110, 180, 250, 320].entries()) {
    await run("xdotool", ["mousemove", "--window", window, "100", String(y), "click", "1"], env);
    await until(`the frame's click at ${y}`, async () => (await page.run("return frameClicks;")) === done + 1);
  }
  assert.deepEqual(await recorder.opened(0), []);
  await assert.rejects(foreign.reports.next("took-over", 1500));
  assert.equal(await page.run("return location.href;"), "http://localhost:1420/index.html");
  assert.equal(await page.invoke("app.version").then((outcome) => outcome.value), "0.1.0");
  const planted = (await filesUnder(home)).filter((file) => file.includes("planted"));
  assert.deepEqual(planted, []);
});

test("the app's own page gets its dialogs", async () => {
  const before = await windowPicture(env, window);
  const answered = page.run('return prompt("Your name?");');
  await untilSettled("the prompt drawn in the window", async () => {
    const now = await windowPicture(env, window);
    return now !== before && now;
  });
  await run("xdotool", ["type", "--window", window, "--delay", "50", "hi"], env);
  await run("xdotool", ["key", "--window", window, "Return"], env);
  assert.equal(await answered, "hi");
});

test("a message of a million calls is refused at once, every call settling, and the app still answers", async (t) => {
  const outcome = await page.run(`
    const count = 1000000;
    const entries = new Array(count);
    for (let i = 0; i < count; i++) entries[i] = "[" + (1e9 + i) + ',"app.version",0,{}]';
    const answered = new Promise((resolve) => {
      window.addEventListener("orvane:answer", function take(event) {
        const answers = JSON.parse(event.detail);
        if (answers.length !== count) return;
        window.removeEventListener("orvane:answer", take);
        resolve(answers);
      });
    });
    const started = performance.now();
    window.dispatchEvent(new CustomEvent("orvane:call", { detail: "[" + entries.join(",") + "]" }));
    const answers = await answered;
    return {
      ms: Math.round(performance.now() - started),
      outcomes: [...new Set(answers.map(([, ok, value]) => ok + ": " + value))],
      inOrder: answers.every(([id], i) => id === 1e9 + i),
      version: await orvane.invoke("app.version"),
    };
  `, 120000);
  t.diagnostic(`a million calls refused in ${outcome.ms} ms`);
  assert.deepEqual(outcome.outcomes, ["0: the message holds more than 4096 calls"]);
  assert.ok(outcome.inOrder);
  assert.equal(outcome.version, "0.1.0");
});

test("listeners per event and per page, and calls waiting for answers, are bounded", async () => {
  const outcome = await page.run(`
    const tally = async (promises) => {
      const counts = {};
      for (const result of await Promise.all(promises.map((p) => p.then(() => "ok", (reason) => reason)))) {
        counts[result] = (counts[result] ?? 0) + 1;
      }
      return counts;
    };
    const listen = (event) => orvane.listen(event, () => {});
    const oneEvent = await tally(Array.from({ length: 1025 }, () => listen("bounded")));
    const others = await tally(Array.from({ length: 3072 }, (_, i) => listen("bounded-" + (i % 3))));
    const beyond = await tally([listen("one-more")]);
    const pending = await tally(Array.from({ length: 65537 }, () => orvane.invoke("app.version")));
    return { oneEvent, others, beyond, pending };
  `, 120000);
  assert.deepEqual(outcome, {
    oneEvent: { ok: 1024, 'the page already has 1024 listeners for "bounded", the most one event may have': 1 },
    others: { ok: 3072 },
    beyond: { "the page already has 4096 listeners, the most it may have": 1 },
    pending: { ok: 65536, "more than 65536 calls are waiting for their answers": 1 },
  });
});

// Another program can write the entry; secret-tool stands in for it.
test("a stored token that is not UTF-8 answers an error, and the calls beside it settle", async () => {
  const store = spawn("secret-tool", ["store", "--label=planted", "xdg:schema", "dar.udarurizi.vorerer",
    "target", "ORVANE_VPN_SESSION_TOKEN", "user", "vudoruruv"], { env: process.env, stdio: ["pipe", "ignore", "inherit"] });
  store.stdin.end(Buffer.from([0x61, 0x62, 0xff]));
  const [code] = await once(store, "exit");
  assert.equal(code, 0);
  const settled = await page.run(`
    const calls = [orvane.invoke("load_secure_token"), orvane.invoke("app.version"), orvane.invoke("delete_secure_token")];
    return (await Promise.allSettled(calls)).map((r) => r.status + " " + JSON.stringify(r.value ?? r.reason));
  `);
  assert.deepEqual(settled, [
    'rejected "Secret Service error: the stored token is not valid UTF-8"',
    'fulfilled "0.1.0"',
    "fulfilled true",
  ]);
});

test("answers are bounded: calls whose answers outgrow one message are carried in the next ones", async (t) => {
  const peakKiB = async () => Number(/^VmHWM:\s+(\d+) kB$/m.exec(await readFile(`/proc/${app.pid}/status`, "utf8"))[1]);
  // Answers of 16 MiB each, `count` of them asked for in one turn; each must arrive whole.
  const ask = (count) => page.run(`
    const answers = await Promise.allSettled(Array.from({ length: ${count} }, () => orvane.invoke("get_connection_status")));
    return [...new Set(answers.map((r) => r.status === "fulfilled" ? r.value.serverName.length : r.reason))];
  `, 120000);
  await page.run(`
    const text = (c) => c.repeat(4 * 1024 * 1024);
    await orvane.invoke("connect_tunnel", { serverId: text("a"), serverName: text("b"), serverCity: text("c"), countryCode: text("d") });
  `, 60000);
  assert.deepEqual(await ask(8), [4 * 1024 * 1024]);
  const afterOneMessage = await peakKiB();
  // Three times as many answers: held together they would be 384 MiB, twice that once encoded, so
  // the peak would grow by 768 MiB at the least; carried a message at a time it grows only by what
  // the allocator keeps of the earlier rounds.
  assert.deepEqual(await ask(24), [4 * 1024 * 1024]);
  const afterMore = await peakKiB();
  await page.run('await orvane.invoke("disconnect_tunnel");');
  t.diagnostic(`peak resident memory of the app: ${afterOneMessage} KiB after 8 answers, ${afterMore} KiB after 24 more`);
  assert.ok(afterMore - afterOneMessage < 512 * 1024, `the peak grew from ${afterOneMessage} KiB to ${afterMore} KiB`);
});
