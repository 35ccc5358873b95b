// Every command and the shell's answers, called from the application's own page in the real
// window: values with their key order, argument errors, "not found" and permission refusals.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { appEnvironment, appPath, launch, startDisplay, startServer } from "./harness.mjs";

const none = { kind: "none" };
const json = (value) => ({ kind: "json", value });
const server = {
  serverId: "f0000000-0000-0000-0000-000000000002",
  serverName: "Germany",
  serverCity: "Frankfurt",
  countryCode: "DE",
};
const notConfigured = "VPN server not configured. Please deploy an Orvane VPN server first.";
const status = (fields) => ({
  state: "disconnected",
  serverId: null,
  serverName: null,
  serverCity: null,
  countryCode: null,
  tunnelIp: null,
  publicIp: null,
  stats: null,
  errorMessage: null,
  isRealTunnelActive: false,
  ...fields,
});
const zeroStatistics = {
  bytesReceived: 0,
  bytesSent: 0,
  durationSeconds: 0,
  currentUploadSpeedBps: 0,
  currentDownloadSpeedBps: 0,
};
const catalogueEntry = (id, countryCode, countryName, city, region, status, note) => ({
  id, countryCode, countryName, city, region, status,
  isVerified: false, isActive: false, latencyMs: 999, currentLoad: 0, note,
});
const catalogue = [
  catalogueEntry("f0000000-0000-0000-0000-000000000003", "SG", "Singapore", "Singapore", "Asia Pacific", "NOT_AVAILABLE", notConfigured),
  catalogueEntry("f0000000-0000-0000-0000-000000000002", "DE", "Germany", "Frankfurt", "Europe", "NOT_AVAILABLE", notConfigured),
  catalogueEntry("f0000000-0000-0000-0000-000000000004", "US", "United States", "New York", "North America", "NOT_AVAILABLE", notConfigured),
  catalogueEntry("f0000000-0000-0000-0000-000000000001", "SO", "Somalia", "Mogadishu", "Africa", "PLANNED",
    "Dedicated in-country infrastructure evaluation underway. Gateway not deployed."),
];
const invalid = (key, command, reason) => `invalid args \`${key}\` for command \`${command}\`: ${reason}`;
const missing = (key, command) => invalid(key, command, `command ${command} missing required key ${key}`);
const aclRefused = (command) => `Command ${command} not allowed by ACL`;
const notFound = (command) => `Command ${command} not found`;

// [command, arguments, expected reply value | { error }], run in this order.
const cases = [
  ["get_connection_status", none, status({})],
  ["get_connection_statistics", json({ ignored: true }), zeroStatistics],
  ["get_available_servers", json([1, 2]), catalogue],
  ["get_system_diagnostics", json("anything"), null /* checked below */],
  ["connect_tunnel", none, { error: missing("serverId", "connect_tunnel") }],
  ["connect_tunnel", json({ serverId: "x", countryCode: "DE" }), { error: missing("serverName", "connect_tunnel") }],
  ["connect_tunnel", json({ ...server, countryCode: null }), { error: invalid("countryCode", "connect_tunnel", "invalid type: null, expected a string") }],
  ["connect_tunnel", { kind: "bytes", value: [1, 2, 3] }, {
    error: invalid("serverId", "connect_tunnel", "command connect_tunnel expected a value for key serverId but the IPC call used a bytes payload"),
  }],
  ["get_connection_status", none, status({})],
  ["connect_tunnel", json(server), status({ state: "unsupported", ...server, errorMessage: notConfigured })],
  ["get_connection_status", none, status({ state: "error", ...server, errorMessage: notConfigured })],
  ["disconnect_tunnel", json(42), status({})],
  ["save_secure_token", json({ token: 5 }), { error: invalid("token", "save_secure_token", "invalid type: integer `5`, expected a string") }],
  ["save_secure_token", { kind: "buffer", value: [7] }, {
    error: invalid("token", "save_secure_token", "command save_secure_token expected a value for key token but the IPC call used a bytes payload"),
  }],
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

let display;
let pages;
let app;
let report;

before(async () => {
  display = await startDisplay();
  pages = await startServer({
    port: 1420,
    routes: {
      "/index.html": "commands.html",
      "/cases.json": () => ["application/json", JSON.stringify(cases.map(([command, shape]) => [command, shape]))],
    },
  });
  app = launch(appPath, appEnvironment(display.display));
  report = await pages.reports.next("commands");
  assert.equal(report.fault, undefined, report.fault);
});

after(async () => {
  await app?.stop();
  await pages?.stop();
  await display?.stop();
});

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
