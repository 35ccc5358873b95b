// Hostile and broken input from the application's own page, through the real bridge into the real
// app: every call settles with a clear answer, the process survives, its memory comes back after
// a burst of calls, and the tunnel state is what the last accepted call left.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";

import { startSession } from "./harness.mjs";
import { attempted, bytesPayload, notFound, stored, zeroStatistics } from "./wire_fixtures.mjs";

const MiB = 1024 * 1024;
// How the page reports a text longer than 1,000 characters.
const long = (text) => ({ length: text.length, sha256: createHash("sha256").update(text).digest("hex") });

const resolved = (value) => ({ ok: true, value });
const rejected = (error) => ({ ok: false, type: "string", error });
const unsendable = (what) => rejected(`the arguments cannot be sent: ${what}`);
const tooDeep = rejected("the arguments are nested deeper than 128 levels");
const tooLarge = rejected("the call is larger than the 64 MiB limit");

const bigName = long("ab".repeat(8 * MiB));
// Label -> how the call must settle, in the order the page runs them.
const expected = {
  "16 MB text, echoed": resolved(attempted({ serverName: bigName })),
  "16 MB text, ignored": resolved(stored({ serverName: bigName })),
  "100,000 keys": resolved(attempted({})),
  // Half of a surrogate pair has no UTF-8 form: it becomes U+FFFD; a whole pair is kept.
  "lone surrogates": resolved(attempted({
    serverId: "\uFFFD", serverName: "a\uFFFDb", serverCity: "\u{10FFFF}", countryCode: "\uFFFD\uFFFD",
  })),
  "the app's own server": resolved(attempted({})),
  "a function": unsendable("args.serverName is a function"),
  "a function as the arguments": unsendable("args is a function"),
  "a symbol": unsendable("args.countryCode is a symbol"),
  "a BigInt": unsendable("args.extra[0] is a BigInt"),
  "a cyclic value": unsendable("args.nested.back refers back to a value that holds it"),
  "NaN": unsendable("args.n is NaN, which JSON cannot carry"),
  "Infinity": unsendable("args.serverId is Infinity, which JSON cannot carry"),
  "-Infinity in an array": unsendable("args[1] is -Infinity, which JSON cannot carry"),
  "a throwing getter": unsendable("Error: no id"),
  "arrays 128 deep": resolved(stored({})),
  "arrays 129 deep": tooDeep,
  "arrays 100,000 deep": tooDeep,
  "objects 100,000 deep": tooDeep,
  "8 MB bytes": rejected(bytesPayload("serverId", "connect_tunnel")),
  "8 MB bytes, ignored": resolved(zeroStatistics),
  "64 MiB text": tooLarge,
  "66 MiB of UTF-8": tooLarge,
  "a command name that is not a string": rejected("the command name must be a string"),
  "a message nested 100,000 deep": tooDeep,
  "a message over 64 MiB": tooLarge,
  "a raw lone surrogate in a name": rejected(notFound("x\uFFFD")),
};

// Names no command has; each is answered "not found" with the name as sent, lone surrogates
// replaced.
const names = [
  "",
  "x".repeat(MiB),
  "get_connection_status\0",
  "\0",
  "connect_tunnel\uD800",
  "\uDC00",
  'a"b\\c\n<script>',
  "\u{1F600}",
];

let session;
let app;
let report;
let reloaded;

// Resident memory of the app's own process (not its web process), read when the page asks.
const residentKiB = (pid) => Number(/^VmRSS:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);

before(async () => {
  session = await startSession();
  const pages = await session.serve({
    port: 1420,
    routes: {
      "/index.html": "hostile.html",
      "/names.json": () => ["application/json", JSON.stringify(names)],
      "/rss": () => ["application/json", JSON.stringify({ kib: residentKiB(app.pid) })],
    },
  });
  app = session.launch();
  report = await pages.reports.next("hostile", 240000);
  assert.equal(report.fault, undefined, report.fault);
  reloaded = await pages.reports.next("reloaded", 30000);
});

after(() => session?.stop());

test("every hostile payload settles with a clear answer", () => {
  assert.deepEqual(report.results.map((result) => result.label), Object.keys(expected));
  for (const { label, ...outcome } of report.results) {
    assert.deepEqual(outcome, expected[label], label);
  }
});

test("names of no command are answered not found, with the name safely encoded", () => {
  const text = (value) => (value.length > 1000 ? long(value) : value);
  names.forEach((name, index) => {
    assert.deepEqual(report.named[index], rejected(text(`Command ${name.toWellFormed()} not found`)), `name #${index}`);
  });
});

test("20,000 calls at once are each answered, in order, and memory comes back", (t) => {
  const expectedOutcomes = {
    get_connection_status: [resolved(stored({}))],
    "app.version": [resolved("0.1.0")],
    no_such_command: [rejected("Command no_such_command not found")],
    get_connection_statistics: [resolved(zeroStatistics)],
  };
  assert.equal(report.measured.count, 20000);
  assert.ok(report.measured.inOrder, "answers settled out of call order");
  for (const [command, outcomes] of Object.entries(report.measured.outcomes)) {
    assert.deepEqual(outcomes.map((outcome) => JSON.parse(outcome)), expectedOutcomes[command], command);
  }
  const { before: start, after: end } = report.memory;
  t.diagnostic(`resident memory of the app: ${start} KiB before, ${end} KiB after`);
  assert.ok(start > 0 && end > 0, "memory was not sampled");
  // A sanitizer's allocator holds freed memory back on purpose, to catch later uses of it.
  if (!process.env.ORVANE_SANITIZE) {
    assert.ok(end <= start * 1.1, `memory grew from ${start} KiB to ${end} KiB`);
  }
});

test("a chain of submenus as deep as the page may build is refused where it would be shown, and goes with the page", () => {
  const tooDeep = "menus nest at most 16 submenus deep";
  assert.deepEqual(report.menus, {
    depth: 16383,
    refused: "the page's menus already hold 16384 items, the most a page may have; close some first",
    popup: rejected(`invalid args \`rid\` for command \`menu.popup\`: ${tooDeep}`),
    wrapped: rejected(`invalid args \`items\` for command \`menu.new\`: ${tooDeep}`),
  });
});

test("the app is alive with its state intact, and a reload rejects what was pending", async () => {
  assert.equal(app.stderr().includes("ERROR: AddressSanitizer"), false, app.stderr());
  assert.deepEqual(report.status, resolved(stored({})));
  assert.equal(reloaded.fault, undefined, reloaded.fault);
  assert.equal(reloaded.gone, "the page was reloaded or left before the call was answered");
  assert.deepEqual(reloaded.status, resolved(stored({})));
  assert.ok(app.running(), "the app ended");
});
