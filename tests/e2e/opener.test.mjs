// Opening addresses with the desktop's default handler, from calls and from clicks in the real
// page. The desktop's handlers for the four schemes are replaced, in this test's private XDG
// folders only, by a recorder that writes down each address it is started with.
import assert from "node:assert/strict";
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { startDrivenPages } from "./driver.mjs";
import { appEnvironment, appPath, findWindow, launch, run, startDisplay } from "./harness.mjs";

const schemes = ["http", "https", "mailto", "tel"];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let display;
let pages;
let page;
let app;
let env;
let window;
let folder;
let log;

async function installRecorder() {
  folder = await mkdtemp(path.join(os.tmpdir(), "orvane-opener-"));
  log = path.join(folder, "opened.log");
  const recorder = path.join(folder, "recorder.sh");
  // NUL-separated, so that any address comes back exactly as it was passed.
  await writeFile(recorder, `#!/bin/sh\nprintf '%s\\0' "$1" >> '${log}'\n`);
  await chmod(recorder, 0o755);
  await mkdir(path.join(folder, "data/applications"), { recursive: true });
  await mkdir(path.join(folder, "config"), { recursive: true });
  await writeFile(path.join(folder, "data/applications/orvane-test-recorder.desktop"), [
    "[Desktop Entry]", "Type=Application", "Name=Recorder", "NoDisplay=true",
    `Exec=${recorder} %u`, `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}`, "",
  ].join("\n"));
  await writeFile(path.join(folder, "config/mimeapps.list"), [
    "[Default Applications]", ...schemes.map((s) => `x-scheme-handler/${s}=orvane-test-recorder.desktop`), "",
  ].join("\n"));
  await writeFile(log, "");
}

// What the recorder was started with since the last look; waits for `count` entries, then a
// little longer, so that an address that should not have been opened has had time to arrive.
async function opened(count) {
  const deadline = Date.now() + 10000;
  let entries = [];
  for (;;) {
    entries = (await readFile(log, "utf8")).split("\0").filter(Boolean);
    if (entries.length >= count || Date.now() > deadline) break;
    await pause(50);
  }
  await pause(700);
  entries = (await readFile(log, "utf8")).split("\0").filter(Boolean);
  await writeFile(log, "");
  return entries.sort();
}

before(async () => {
  await installRecorder();
  display = await startDisplay();
  ({ server: pages, page } = await startDrivenPages());
  env = { ...appEnvironment(display.display), XDG_DATA_HOME: path.join(folder, "data"), XDG_CONFIG_HOME: path.join(folder, "config") };
  app = launch(appPath, env);
  await page.ready();
  window = await findWindow(env, app.pid);
});

after(async () => {
  await app?.stop();
  await pages?.stop();
  await display?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

test("open_url admits mailto, tel, http and https addresses and refuses the rest without starting anything", async () => {
  const refused = (url, why) => ({ ok: false, error: `the address ${JSON.stringify(url)} is not opened: ${why}` });
  const cases = [
    ["mailto:team@orvane.example", { ok: true, value: null }],
    ["tel:0123456789", { ok: true, value: null }],
    ["http://localhost:9/x", { ok: true, value: null }],
    ["https://example.com/a?b=c d&e='f'", { ok: true, value: null }],
    ["ftp://example.com/file", refused("ftp://example.com/file", "only mailto:, tel:, http:// and https:// addresses are opened")],
    ["file:///etc/passwd", refused("file:///etc/passwd", "only mailto:, tel:, http:// and https:// addresses are opened")],
    ["HTTPS://example.com", refused("HTTPS://example.com", "its scheme must be written in lower case")],
    ["https://-example.com", refused("https://-example.com", 'the first character after "https://" must be a letter, a digit or "_"')],
    ["tel:+123", refused("tel:+123", 'the first character after "tel:" must be a letter, a digit or "_"')],
    ["mailto:a", refused("mailto:a", 'it needs at least two characters after "mailto:"')],
  ];
  for (const [url, expected] of cases) {
    assert.deepEqual(await page.invoke("opener.open_url", { url }), expected, url);
  }
  assert.deepEqual(await page.invoke("opener.open_url", { url: 5 }), {
    ok: false,
    error: "invalid args `url` for command `opener.open_url`: invalid type: integer `5`, expected a string",
  });
  const admitted = cases.filter(([, expected]) => expected.ok).map(([url]) => url);
  assert.deepEqual(await opened(admitted.length), admitted.sort());
});

test("clicks: a _blank link of an admitted scheme opens outside, from any element inside it; nothing else does, and no second window appears", async () => {
  const centres = await page.run(`
    stage.innerHTML = \`
      <p><a id="nested" href="https://example.com/nested" target="_blank"><span>a <b id="nested-inner">nested</b> link</span></a></p>
      <p><a id="same-window" href="#same-window-anchor">same window</a></p>
      <p><a id="other-scheme" href="ftp://example.com/file" target="_blank">other scheme</a></p>
      <p id="outer-holder"></p>
      <p><button id="popup">popup</button> <button id="popup-refused">refused popup</button></p>\`;
    // Anchors cannot nest in markup; they can in the document tree.
    const outer = Object.assign(document.createElement("a"), { id: "outer", href: "https://example.com/outer", target: "_blank" });
    const inner = Object.assign(document.createElement("a"), { id: "inner", href: "#inner-anchor" });
    inner.innerHTML = '<i id="inner-child">inner link</i>';
    outer.append(inner);
    document.getElementById("outer-holder").append(outer);
    window.popups = [];
    document.getElementById("popup").onclick = () => popups.push(window.open("https://example.com/popup"));
    document.getElementById("popup-refused").onclick = () => popups.push(window.open("ftp://example.com/popup"));
    const centre = (id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
    };
    return Object.fromEntries(["nested-inner", "same-window", "other-scheme", "inner-child", "popup", "popup-refused"].map((id) => [id, centre(id)]));
  `);
  const click = async (id) => {
    const [x, y] = centres[id];
    await run("xdotool", ["mousemove", "--window", window, String(x), String(y), "click", "1"], env);
    await pause(300);
  };

  await click("nested-inner");
  assert.deepEqual(await opened(1), ["https://example.com/nested"]);

  // Without _blank the link is the page's own business: it follows it, in the same window.
  await click("same-window");
  assert.equal(await page.run("return location.hash;"), "#same-window-anchor");
  // The first anchor decides: an inner one without _blank, inside an outer one with it.
  await click("inner-child");
  assert.equal(await page.run("return location.hash;"), "#inner-anchor");
  // Another scheme is left to the web view, which opens no window for it.
  await click("other-scheme");
  await click("popup");
  await click("popup-refused");
  assert.deepEqual(await opened(1), ["https://example.com/popup"]);
  assert.deepEqual(await page.run("return popups;"), [null, null]);
  assert.equal(await page.run("return location.href;"), "http://localhost:1420/index.html#inner-anchor");

  // Every visible top-level window of the process: the root window, which xdotool also lists, aside.
  const root = Number((await run("xwininfo", ["-root"], env)).match(/Window id: (0x[0-9a-f]+)/)[1]);
  const windows = (await run("xdotool", ["search", "--onlyvisible", "--maxdepth", "1", "--pid", String(app.pid), ""], env))
    .split("\n").filter((id) => id && Number(id) !== root);
  assert.deepEqual(windows, [window]);
});
