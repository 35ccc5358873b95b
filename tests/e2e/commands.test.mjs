// Every command and the shell's answers, called from the application's own page in the real
// window: values with their key order, argument errors, "not found" and permission refusals.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSession } from "./harness.mjs";
import {
  aclRefused, attempted, bytesPayload, catalogue, disconnected, frankfurt, invalidArgs, missingKey, notFound, stored,
  zeroStatistics,
} from "./wire_fixtures.mjs";

const none = { kind: "none" };
const json = (value) => ({ kind: "json", value });

// [command, arguments, expected reply value | { error }], run in this order.
const cases = [
  ["get_connection_status", none, disconnected],
  ["get_connection_statistics", json({ ignored: true }), zeroStatistics],
  ["get_available_servers", json([1, 2]), catalogue],
  ["get_system_diagnostics", json("anything"), null /* checked below */],
  ["connect_tunnel", none, { error: missingKey("serverId", "connect_tunnel") }],
  ["connect_tunnel", json({ serverId: "x", countryCode: "DE" }), { error: missingKey("serverName", "connect_tunnel") }],
  ["connect_tunnel", json({ ...frankfurt, countryCode: null }), { error: invalidArgs("countryCode", "connect_tunnel", "invalid type: null, expected a string") }],
  ["connect_tunnel", { kind: "bytes", value: [1, 2, 3] }, { error: bytesPayload("serverId", "connect_tunnel") }],
  ["get_connection_status", none, disconnected],
  ["connect_tunnel", json(frankfurt), attempted({})],
  ["get_connection_status", none, stored({})],
  ["disconnect_tunnel", json(42), disconnected],
  ["save_secure_token", json({ token: 5 }), { error: invalidArgs("token", "save_secure_token", "invalid type: integer `5`, expected a string") }],
  ["save_secure_token", { kind: "buffer", value: [7] }, { error: bytesPayload("token", "save_secure_token") }],
  ["save_secure_token", json({ token: "session-token-1" }), true],
  ["load_secure_token", none, "session-token-1"],
  ["delete_secure_token", none, true],
  ["load_secure_token", none, null],
  ["app.version", none, "0.1.0"],
  ["app.name", none, "Orvane VPN"],
  ["window.toggle_maximize", none, null],
  ["Get_connection_status", none, { error: notFound("Get_connection_status") }],
  ["get_connection_status ", none, { error: notFound("get_connection_status ") }],
  ["window.no_such_operation", none, { error: notFound("window.no_such_operation") }],
  ["", none, { error: notFound("") }],
  ["window.minimize", none, { error: aclRefused("window.minimize") }],
  ["window.close", none, { error: aclRefused("window.close") }],
  ["window.set_title", json({ title: "x" }), { error: aclRefused("window.set_title") }],
  ["window.start_dragging", none, { error: aclRefused("window.start_dragging") }],
  ["opener.open_path", json({ path: "/" }), { error: aclRefused("opener.open_path") }],
  ["process.spawn", json({ program: "sh" }), { error: aclRefused("process.spawn") }],
];

let session;
let report;

before(async () => {
  session = await startSession();
  const pages = await session.serve({
    port: 1420,
    routes: {
      "/index.html": "commands.html",
      "/cases.json": () => ["application/json", JSON.stringify(cases.map(([command, shape]) => [command, shape]))],
    },
  });
  session.launch();
  report = await pages.reports.next("commands");
  assert.equal(report.fault, undefined, report.fault);
});

after(() => session?.stop());

test("every call from the app's page settles with the expected value or error", async () => {
  assert.equal(report.sequential.length, cases.length);
  cases.forEach(([command, , expected], index) => {
    const got = report.sequential[index];
    const label = `#${index} ${JSON.stringify(command)}`;
    if (command === "get_system_diagnostics") {
      assert.ok(got.ok, label);
      assert.deepEqual(Object.keys(JSON.parse(got.json)),
        ["os", "arch", "wireguard_driver", "app_version", "network_extension_status"], label);
      assert.equal(JSON.parse(got.json).os, "linux", label);
      return;
    }
    if (expected !== null && typeof expected === "object" && "error" in expected) {
      // The rejection is the error string itself, not an Error wrapping it.
      assert.deepEqual(got, { ok: false, type: "string", error: expected.error }, label);
    } else {
      assert.deepEqual(got, { ok: true, json: JSON.stringify(expected) }, label);
    }
  });
});

test("calls made at once are each answered with their own result, in order", () => {
  const mix = [
    { ok: true, json: JSON.stringify("0.1.0") },
    { ok: false, type: "string", error: notFound("no_such_command") },
    { ok: true, json: JSON.stringify(zeroStatistics) },
    { ok: false, type: "string", error: aclRefused("window.close") },
  ];
  assert.equal(report.together.length, 200);
  report.together.forEach((got, index) => assert.deepEqual(got, mix[index % mix.length], `#${index}`));
});
