// A build that serves its page files from dist/ beside the executable, through the shell's own
// scheme: what it serves, with which content types, and what it refuses to reach.
import assert from "node:assert/strict";
import { cp, mkdir, rm, symlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { required, run, startSession } from "./harness.mjs";

const fixtureApp = required("ORVANE_FIXTURE_APP");
const fixtureDist = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixture_dist");
const appDir = path.dirname(fixtureApp);
const dist = path.join(appDir, "dist");

let session;
let report;

before(async () => {
  // dist/ beside the executable, with a file just outside it and links that lead out and in.
  await rm(dist, { recursive: true, force: true });
  await mkdir(dist);
  await cp(fixtureDist, dist, { recursive: true });
  await writeFile(path.join(appDir, "secret.txt"), "outside the page folder");
  await symlink(path.join(appDir, "secret.txt"), path.join(dist, "escape.txt"));
  await symlink("sub/page.txt", path.join(dist, "inner-link.txt"));
  await run("mkfifo", [path.join(dist, "pipe.txt")]);

  session = await startSession();
  const reportServer = await session.serve({ port: 1420 });
  session.launch(fixtureApp);
  report = await reportServer.reports.next("scheme");
});

after(async () => {
  await session?.stop();
  await rm(dist, { recursive: true, force: true });
  await rm(path.join(appDir, "secret.txt"), { force: true });
});

test("the page loads from the app scheme: module scripts run, styles apply, the bridge answers", () => {
  assert.equal(report.location, "app://localhost/index.html");
  assert.equal(report.module, 42);
  assert.equal(report.color, "rgb(1, 2, 3)");
  assert.equal(report.version, "0.1.0");
});

test("files inside dist/ are served with their content types; everything else is 404", () => {
  const served = (type, body) => ({ status: 200, type, ...(body === undefined ? {} : { body }) });
  const notFound = { status: 404, type: "text/plain", body: "Not Found" };
  const expected = {
    "/pipe.txt": notFound,
    "/index.html": served("text/html"),
    "/": served("text/html"),
    "/data.json": served("application/json", '{"fixture": true}\n'),
    "/util.mjs": served("text/javascript", "export const answer = 42;\n"),
    "/style.css": served("text/css"),
    "/sub/page.txt": served("text/plain", "inside a folder\n"),
    "/inner-link.txt": served("text/plain", "inside a folder\n"),
    "/sub/": notFound,
    "/missing.txt": notFound,
    "/../secret.txt": notFound,
    "/%2e%2e/secret.txt": notFound,
    "/..%2fsecret.txt": notFound,
    "/sub/..%2f..%2fsecret.txt": notFound,
    "/%2fetc%2fpasswd": notFound,
    // Another host of the scheme, so another origin: the fetch itself is refused.
    "//etc/passwd": { fetchFails: true },
    "/escape.txt": notFound,
    "/sub%00.txt": notFound,
    "/%zz": notFound,
  };
  for (const result of report.results) {
    const want = expected[result.path];
    assert.ok(want, `unexpected probe ${result.path}`);
    if (want.fetchFails) {
      assert.ok(result.error, result.path);
      continue;
    }
    const got = { status: result.status, type: result.type, ...("body" in want ? { body: result.body } : {}) };
    assert.deepEqual(got, want, result.path);
    assert.ok(!String(result.body).includes("outside the page folder"), result.path);
  }
  assert.equal(report.results.length, Object.keys(expected).length);
});
