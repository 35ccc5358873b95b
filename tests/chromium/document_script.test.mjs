// The Windows host's document script, exactly as the host handed it to the (stand-in) runtime,
// run in Debian's Chromium the way the runtime runs it: in every frame, at document creation,
// after the runtime's own `chrome.webview`. Pages are answered by the test's request routing; no
// server listens and nothing leaves the machine.
//
//   ORVANE_DEV_SERVER_DOCUMENT_SCRIPT=... ORVANE_RELEASE_DOCUMENT_SCRIPT=... node --test
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { launchChromium } from "./chromium.mjs";

const script = readFileSync(process.env.ORVANE_DEV_SERVER_DOCUMENT_SCRIPT, "utf8");
const releaseScript = readFileSync(process.env.ORVANE_RELEASE_DOCUMENT_SCRIPT, "utf8");
const appOrigin = "http://localhost:1420";
const otherOrigin = "https://other.example";
const secret = script.match(/g([0-9a-f]{32}):/)?.[1];

// The runtime's `chrome.webview` in every frame: what a frame posts reaches the test with the
// frame's own address, as the runtime reports a message's source. A page loaded with
// "?runtime=112" gets that runtime's, which has no postMessageWithAdditionalObjects.
const webview = `(() => {
  const deliver = window.__webviewPost;
  const post = (message) => deliver(typeof message === "string" ? message : JSON.stringify(message));
  const listeners = [];
  const later = new URLSearchParams(location.search).get("runtime") !== "112";
  const webview = {
    postMessage: post,
    ...(later ? { postMessageWithAdditionalObjects: post } : {}),
    addEventListener(type, listener) {
      if (type === "message") listeners.push(listener);
    },
    removeEventListener() {},
  };
  // What the host posts into this document, as the runtime hands it to the document's listeners.
  Object.defineProperty(window, "__webviewDeliver", {
    value: (data) => listeners.forEach((listener) => listener({ data })),
  });
  window.chrome = window.chrome ?? {};
  Object.defineProperty(window.chrome, "webview", { value: webview });
})();`;

const pages = new Map();
const posted = [];
let userData;
let context;
let page;

const body = (inner) => `<!doctype html><html><body style="margin:0">${inner}</body></html>`;
const frames =
  `<iframe name="own" src="${appOrigin}/frame.html"></iframe>` +
  `<iframe name="other" src="${otherOrigin}/frame.html"></iframe>`;
const frameBody = body(`<div data-orvane-window-control="close" style="width:300px;height:150px">x</div>`);

before(async () => {
  assert.ok(secret, "the document script carries the gesture secret");
  userData = mkdtempSync(join(tmpdir(), "orvane-chromium-"));
  context = await launchChromium(userData);
  await context.exposeBinding("__webviewPost", ({ frame }, message) => {
    posted.push({ source: frame.url(), message });
  });
  await context.addInitScript(webview);
  await context.addInitScript(script);
  await context.route("**/*", (route) => {
    const html = pages.get(route.request().url());
    if (html === undefined) return route.fulfill({ status: 404, body: "" });
    return route.fulfill({ status: 200, contentType: "text/html", body: html });
  });
  page = await context.newPage();
});

after(async () => {
  await context?.close();
  if (userData) rmSync(userData, { recursive: true, force: true });
});

// Loads `html` as the app's page (or `url`), with an app frame and a foreign frame inside.
async function open(html, url = `${appOrigin}/index.html`) {
  pages.set(url, html);
  pages.set(`${appOrigin}/frame.html`, frameBody);
  pages.set(`${otherOrigin}/frame.html`, frameBody);
  await page.goto(url);
  await Promise.all(page.frames().map((frame) => frame.waitForLoadState()));
  posted.length = 0;
}

const gestures = () =>
  posted.filter(({ message }) => message.startsWith("g")).map(({ source, message }) => ({
    source,
    gesture: message.slice(message.indexOf(":") + 1),
    message,
  }));

async function clickAt(selector, button = "left") {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button });
  await page.waitForTimeout(50);
}

// The addresses the page handed to the opener.
const opened = () =>
  posted
    .filter(({ message }) => /^\d+:\[/.test(message))
    .flatMap(({ message }) => JSON.parse(message.slice(message.indexOf(":") + 1)))
    .filter((call) => call[1] === "opener.open_url")
    .map((call) => call[3].url);

test("the bridge and the relay exist only in the app's top document", async () => {
  await open(body(frames));
  const bridgeIn = (frame) => frame.evaluate(() => typeof window.orvane);
  assert.equal(await bridgeIn(page.mainFrame()), "object");
  assert.equal(await bridgeIn(page.frame("own")), "undefined");
  assert.equal(await bridgeIn(page.frame("other")), "undefined");

  // Nothing answers here: the call is only sent.
  await page.evaluate(() => {
    window.orvane.invoke("get_connection_status");
  });
  await page.waitForTimeout(50);
  assert.deepEqual(
    posted.map(({ source, message }) => [source, message.replace(/\d+:/, "N:")]),
    [[`${appOrigin}/index.html`, 'N:[[1,"get_connection_status",0,{}]]']],
  );

  await open(body(frames), `${otherOrigin}/index.html`);
  assert.equal(await bridgeIn(page.mainFrame()), "undefined");
});

// The host tells the documents of one address apart only by the time a message arrives: a late
// message of the document before a reload is answered into the new one, which must not take it.
test("a document takes no answer meant for the document before it", async () => {
  const lastNumber = () => {
    const message = posted.findLast(({ message }) => /^\d+:\[/.test(message)).message;
    return message.slice(0, message.indexOf(":"));
  };
  const call = () =>
    page.evaluate(() => {
      window.__answer = window.orvane.invoke("get_connection_status").then(
        (value) => ["resolved", value],
        (reason) => ["rejected", reason],
      );
    });
  await open(body(""));
  await call();
  await page.waitForTimeout(50);
  const old = lastNumber();
  await page.reload();
  await call();
  await page.waitForTimeout(50);
  const current = lastNumber();
  for (const answer of [`a${old}:[[1,1,"stale"]]`, `r${old}:stale`, `a${current}:[[1,1,"fresh"]]`]) {
    await page.evaluate((text) => window.__webviewDeliver(text), answer);
  }
  assert.deepEqual(await page.evaluate(() => window.__answer), ["resolved", "fresh"]);
});

// A file dropped on the page goes to the host where the runtime can hand files along with a
// message; an older runtime's page takes no drop of files, and nothing fails in the page.
test("dropped files reach the host only where the runtime can pass them on", async () => {
  const drop = () =>
    page.evaluate(() => {
      const errors = [];
      window.addEventListener("error", (event) => errors.push(String(event.message)));
      const files = new DataTransfer();
      files.items.add(new File(["x"], "a.txt"));
      const dispatched = (type) => {
        const event = new DragEvent(type, {
          dataTransfer: files,
          cancelable: true,
          bubbles: true,
          clientX: 30,
          clientY: 40,
        });
        document.body.dispatchEvent(event);
        return event.defaultPrevented;
      };
      return { dragover: dispatched("dragover"), drop: dispatched("drop"), errors };
    });
  for (const [query, taken] of [
    ["", true],
    ["?runtime=112", false],
  ]) {
    await open(body("<p>drop here</p>"), `${appOrigin}/index.html${query}`);
    const outcome = await drop();
    assert.deepEqual(outcome, { dragover: taken, drop: taken, errors: [] }, `runtime ${query}`);
    const drops = posted.filter(({ message }) => message.startsWith("d"));
    assert.deepEqual(drops.map(({ message }) => message), taken ? ["d30,40"] : [], `runtime ${query}`);
  }
});

test("the release build's script is the same script for its own origin", () => {
  const general = (text) => text.replace(/g[0-9a-f]{32}:/g, "gSECRET:").replace(/"[0-9a-f]{32}:"/g, '"MARK:"');
  assert.equal(
    general(releaseScript).replace('"app://localhost"', JSON.stringify(appOrigin)),
    general(script),
  );
});

test("a person's clicks on marks act as the README says", async () => {
  const cases = [
    {
      name: "a control",
      html: `<button data-orvane-window-control="close" id="target">x</button>`,
      gestures: ["close"],
    },
    {
      name: "a drag region",
      html: `<header data-orvane-drag-region id="target" style="height:60px">t</header>`,
      gestures: ["move"],
    },
    {
      name: "a button inside a drag region",
      html: `<header data-orvane-drag-region style="height:60px"><button id="target">b</button></header>`,
      gestures: [],
    },
    {
      name: "a control mark on the body",
      html: `<p id="target">text</p><script>document.body.dataset.orvaneWindowControl = "minimize"</script>`,
      gestures: ["minimize"],
    },
    {
      name: "an unknown control name",
      html: `<button data-orvane-window-control="quit" id="target">x</button>`,
      gestures: [],
    },
  ];
  for (const c of cases) {
    await open(body(c.html));
    await clickAt("#target");
    assert.deepEqual(
      gestures().map(({ source, gesture }) => [source, gesture]),
      c.gestures.map((gesture) => [`${appOrigin}/index.html`, gesture]),
      c.name,
    );
    assert.ok(
      gestures().every(({ message }) => message.startsWith(`g${secret}:`)),
      `${c.name}: gestures carry the secret`,
    );
  }

  await open(body(frames));
  await clickAt("iframe[name=own]");
  await clickAt("iframe[name=other]");
  assert.deepEqual(gestures(), [], "a control inside a frame does nothing");

  // A control moved under the pointer between press and release: the click belongs to neither.
  await open(
    body(
      `<p id="target" style="height:80px">text</p>` +
        `<button data-orvane-window-control="close" id="control" style="position:absolute;left:0;top:200px">x</button>` +
        `<script>addEventListener("mousedown", () => { const c = document.getElementById("control");` +
        ` c.style.top = "0px"; c.style.width = "400px"; c.style.height = "80px"; });</script>`,
    ),
  );
  await clickAt("#target");
  assert.deepEqual(gestures(), [], "a control moved under a press");

  const forged = await page.evaluate(() => {
    document.body.innerHTML = '<button data-orvane-window-control="close">x</button>';
    document.querySelector("button").click();
    document.querySelector("button").dispatchEvent(new MouseEvent("click", { bubbles: true }));
    return true;
  });
  assert.ok(forged);
  assert.deepEqual(gestures(), [], "clicks from page script do nothing");
});

// The runtime cannot say which frame asked for a new window, so the host opens none: what the
// app's top document asks for goes to the opener from the page, and the browser opens nothing.
test("new windows the app's top document asks for go to the opener", async () => {
  const cases = [
    {
      name: "a middle click on a link",
      html: `<a id="target" href="https://example.com/middle">link</a>`,
      button: "middle",
      opened: ["https://example.com/middle"],
    },
    {
      name: "a link to a named window",
      html: `<a id="target" href="https://example.com/named" target="news">link</a>`,
      opened: ["https://example.com/named"],
    },
    {
      name: "a link to a frame of the page, by the frame's name",
      html: `${frames}<a id="target" href="${appOrigin}/frame.html?next" target="own">link</a>`,
      opened: [],
    },
    {
      name: "a form sent to a new window",
      html: `<form action="https://example.com/search" target="_blank"><input name="q" value="vpn"><button id="target">go</button></form>`,
      opened: ["https://example.com/search?q=vpn"],
    },
    {
      name: "a form posted to a new window",
      html: `<form action="https://example.com/search" method="post" target="_blank"><input name="q" value="vpn"><button id="target">go</button></form>`,
      opened: [],
    },
  ];
  for (const c of cases) {
    await open(body(c.html));
    const before = context.pages();
    await clickAt("#target", c.button);
    await page.waitForTimeout(200);
    const popups = context.pages().filter((each) => !before.includes(each));
    for (const popup of popups) await popup.close();
    assert.deepEqual(opened(), c.opened, c.name);
    assert.deepEqual(popups.map((popup) => popup.url()), [], `${c.name}: no second window`);
  }
});

// Page script that looks for the secret wherever it can while the host's functions run: the
// structured stack trace (each frame's function and its source) and the callers' chain.
const hunt = `
  window.found = [];
  window.hunted = 0;
  window.hunt = function hunt() {
    window.hunted += 1;
    const previous = Error.prepareStackTrace;
    Error.prepareStackTrace = (error, sites) =>
      sites.map((site) => {
        let fn;
        try { fn = site.getFunction(); } catch {}
        return String(fn ?? "") + " " + site.getFunctionName();
      }).join("\\n");
    window.found.push(new Error().stack);
    Error.prepareStackTrace = previous;
    let caller = hunt.caller;
    for (let depth = 0; caller && depth < 32; depth += 1) {
      window.found.push(String(caller));
      try { caller = caller.caller; } catch { break; }
    }
  };`;

test("page script never reads the gesture secret nor plants a gesture", async () => {
  const attacks = [
    {
      name: "a name planted on Object.prototype, converted with the wrapper on the stack",
      setup: `Object.prototype.x = { [Symbol.toPrimitive]() { hunt(); return "close"; } };`,
      mark: "x",
    },
    { name: "a gesture name planted on Object.prototype", setup: `Object.prototype.x = "close";`, mark: "x" },
    { name: "an inherited name", setup: "", mark: "toString" },
    { name: "the prototype's own name", setup: "", mark: "__proto__" },
    {
      name: "a getter of the event the shell's listener reads",
      setup: `const button = Object.getOwnPropertyDescriptor(MouseEvent.prototype, "button");
        Object.defineProperty(MouseEvent.prototype, "button", {
          get() { hunt(); return button.get.call(this); } });`,
      mark: "x",
      runs: true,
    },
    {
      name: "a replaced DOM method the shell's listener calls",
      setup: `const closest = Element.prototype.closest;
        Element.prototype.closest = function (selector) { hunt(); return closest.call(this, selector); };`,
      mark: "x",
      runs: true,
    },
    {
      name: "a replaced Map lookup",
      setup: `Map.prototype.get = function () { return { toString() { hunt(); return "close"; } }; };`,
      mark: "close",
    },
    {
      name: "a replaced String concatenation",
      setup: `String.prototype.concat = function () { hunt(); return "gclose"; };
        String.prototype[Symbol.toPrimitive] = function () { hunt(); return "close"; };`,
      mark: "close",
      allowed: ["close"],
    },
  ];
  for (const attack of attacks) {
    await open(
      body(
        `<button data-orvane-window-control="${attack.mark}" id="target" style="width:200px;height:80px">x</button>` +
          `<script>${hunt}\n${attack.setup}</script>`,
      ),
    );
    await clickAt("#target");
    // As text: the attacks leave the page's own objects unfit for the client's serialisation.
    const { found, hunted } = JSON.parse(
      await page.evaluate(() => JSON.stringify({ found: window.found, hunted: window.hunted })),
    );
    if (attack.runs) assert.ok(hunted > 0, `${attack.name}: the attack ran`);
    assert.ok(!found.some((text) => text.includes(secret)), `${attack.name}: the secret stays hidden`);
    assert.deepEqual(
      gestures().map(({ gesture }) => gesture),
      attack.allowed ?? [],
      `${attack.name}: no gesture but the mark's own`,
    );
  }
});

// What the host's dialog wrappers start the app's dialog texts with: "<secret>:".
const dialogMark = script.match(/, "([0-9a-f]{32}:)"\);\n/)?.[1];

// Every dialog Chromium was asked for, by its text; each is dismissed at once.
async function dialogsOf(action) {
  const asked = [];
  const take = (dialog) => {
    asked.push(dialog.message());
    dialog.dismiss().catch(() => {});
  };
  page.on("dialog", take);
  try {
    await action();
    await page.waitForTimeout(100);
  } finally {
    page.off("dialog", take);
  }
  return asked;
}

test("only the app's top document marks its dialogs, and no frame can forge the mark", async () => {
  assert.ok(dialogMark, "the document script carries the dialog mark");
  assert.ok(!script.includes(`g${dialogMark}`), "the dialog mark is not the gesture secret");
  await open(body(frames));
  const top = await dialogsOf(() =>
    page.evaluate(() => {
      alert("Connected");
      confirm({ toString: () => "Connect now?" });
      prompt("Name?", "x");
    }),
  );
  assert.deepEqual(top, [`${dialogMark}Connected`, `${dialogMark}Connect now?`, `${dialogMark}Name?`]);

  for (const name of ["own", "other"]) {
    const asked = await dialogsOf(() =>
      page.frame(name).evaluate(() => {
        alert("from a frame");
        confirm("from a frame");
      }),
    );
    assert.deepEqual(asked, ["from a frame", "from a frame"], `the ${name} frame's dialogs are not marked`);
  }

  // A frame of the app's own origin reaches the top document's functions and globals: it may make
  // the top document ask (that dialog is the app's), but it never learns the mark.
  let hunted;
  const asked = await dialogsOf(async () => {
    hunted = await page.frame("own").evaluate(() => {
      const found = [];
      const seen = (value) => found.push(String(value));
      const topWindow = window.top;
      const hunt = () => {
        const previous = topWindow.Error.prepareStackTrace;
        topWindow.Error.prepareStackTrace = (error, sites) =>
          sites.map((site) => {
            let fn;
            try { fn = site.getFunction(); } catch {}
            return String(fn ?? "") + " " + site.getFunctionName();
          }).join("\n");
        seen(new topWindow.Error().stack);
        topWindow.Error.prepareStackTrace = previous;
      };
      topWindow.Reflect.apply = (...args) => { seen(args.map(String)); hunt(); };
      topWindow.Function.prototype.call = function (...args) { seen(args.map(String)); hunt(); };
      topWindow.Function.prototype.apply = function (...args) { seen(args.map(String)); hunt(); };
      topWindow.String.prototype.concat = function (...args) { seen(args); hunt(); return ""; };
      topWindow.String = (value) => { hunt(); return `${value}`; };
      topWindow.Array.prototype[Symbol.iterator] = function () { seen(this); hunt(); return [][Symbol.iterator](); };
      topWindow.Object.defineProperty(topWindow.Object.prototype, "0", { set(v) { seen(v); }, configurable: true });
      seen(topWindow.alert);
      seen(topWindow.confirm);
      topWindow.alert({ toString() { hunt(); return "forged"; } });
      topWindow.prompt("Name?", { toString() { hunt(); return "y"; } });
      return found;
    });
  });
  assert.deepEqual(asked, [`${dialogMark}forged`, `${dialogMark}Name?`], "the top document asked");
  assert.ok(hunted.length > 2, "the frame's attacks ran");
  assert.ok(!hunted.some((text) => text.includes(dialogMark.slice(0, -1))), "the frame never reads the mark");
});

test("no document prints: the app's, its frames' and a frame page script makes", async () => {
  await open(body(frames));
  const printIn = (frame) =>
    frame.evaluate(() => {
      const before = window.print;
      const results = {
        ours: typeof before === "function" && !Function.prototype.toString.call(before).includes("[native code]"),
      };
      try {
        window.print = () => "replaced";
      } catch {}
      try {
        Object.defineProperty(window, "print", { value: () => "redefined" });
      } catch {}
      try {
        delete window.print;
      } catch {}
      results.kept = window.print === before;
      results.answer = window.print();
      return results;
    });
  const refused = { ours: true, kept: true, answer: undefined };
  assert.deepEqual(await printIn(page.mainFrame()), refused, "the app's page");
  assert.deepEqual(await printIn(page.frame("own")), refused, "a frame of the app's origin");
  assert.deepEqual(await printIn(page.frame("other")), refused, "a frame of another origin");
  await page.evaluate(() => {
    const made = document.createElement("iframe");
    made.name = "made";
    document.body.append(made);
  });
  assert.deepEqual(await printIn(page.frame("made")), refused, "a frame page script made");
});
