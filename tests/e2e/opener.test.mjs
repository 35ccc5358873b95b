// Opening addresses with the desktop's default handler, from calls and from clicks in the real
// page, with the desktop's handlers replaced by a recorder.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { run, startSession, until } from "./harness.mjs";
import { installRecorder } from "./recorder.mjs";

let session;
let page;
let app;
let env;
let window;
let recorder;

before(async () => {
  recorder = await installRecorder();
  session = await startSession({ env: recorder.env });
  ({ env } = session);
  ({ page, app, window } = await session.startDrivenApp());
});

after(async () => {
  await session?.stop();
  await recorder?.remove();
});

test("open_url admits mailto, tel, http and https addresses and refuses the rest without starting anything", async () => {
  const refused = (url, why) => ({ ok: false, error: `the address ${JSON.stringify(url)} is not opened: ${why}` });
  const cases = [
    ["mailto:team@orvane.example", { ok: true, value: null }],
    ["tel:0123456789", { ok: true, value: null }],
    ["http://localhost:9/x", { ok: true, value: null }],
    ["https://example.com/a?b=c&e=%27f%27", { ok: true, value: null }],
    ["https://example.com/a?b=c d", refused("https://example.com/a?b=c d", "it contains a space")],
    ["https://example.com/'f'", refused("https://example.com/'f'", "it contains a quotation mark")],
    ["https://example.com/\u202egpj.exe", refused("https://example.com/\u202egpj.exe", "it contains a bidirectional formatting character")],
    ["https://bank.example@evil.example/", refused("https://bank.example@evil.example/", "it names a user before the host, which hides the host it opens")],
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
  assert.deepEqual(await recorder.opened(admitted.length), admitted.sort());
});

test("clicks: a _blank link of an admitted scheme opens outside, from any element inside it; nothing else does, and no second window appears", async () => {
  const centres = await page.run(`
    stage.innerHTML = \`
      <p><a id="nested" href="https://example.com/nested" target="_blank"><span>a <b id="nested-inner">nested</b> link</span></a></p>
      <p><a id="same-window" href="#same-window-anchor">same window</a></p>
      <p><a id="elsewhere" href="https://example.com/elsewhere">elsewhere</a></p>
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
    window.clicks = 0;
    document.addEventListener("click", (event) => event.isTrusted && clicks++, true);
    document.getElementById("popup").onclick = () => popups.push(window.open("https://example.com/popup"));
    document.getElementById("popup-refused").onclick = () => popups.push(window.open("ftp://example.com/popup"));
    const centre = (id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
    };
    return Object.fromEntries(["nested-inner", "same-window", "elsewhere", "other-scheme", "inner-child", "popup", "popup-refused"].map((id) => [id, centre(id)]));
  `);
  // Each click once the page has it, before what it sets off is looked at.
  let clicked = 0;
  const click = async (id) => {
    const [x, y] = centres[id];
    await run("xdotool", ["mousemove", "--window", window, String(x), String(y), "click", "1"], env);
    clicked++;
    await until(`the click on ${id}`, async () => (await page.run("return clicks;")) === clicked);
  };

  await click("nested-inner");
  assert.deepEqual(await recorder.opened(1), ["https://example.com/nested"]);
  // A link to another origin would take the window away from the app's page: it opens outside.
  await click("elsewhere");
  assert.deepEqual(await recorder.opened(1), ["https://example.com/elsewhere"]);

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
  assert.deepEqual(await recorder.opened(1), ["https://example.com/popup"]);
  assert.deepEqual(await page.run("return popups;"), [null, null]);
  assert.equal(await page.run("return location.href;"), "http://localhost:1420/index.html#inner-anchor");

  // Every visible top-level window of the process: the root window, which xdotool also lists, aside.
  const root = Number((await run("xwininfo", ["-root"], env)).match(/Window id: (0x[0-9a-f]+)/)[1]);
  const windows = (await run("xdotool", ["search", "--onlyvisible", "--maxdepth", "1", "--pid", String(app.pid), ""], env))
    .split("\n").filter((id) => id && Number(id) !== root);
  assert.deepEqual(windows, [window]);
});
