import { describe, expect, it } from "vitest";
import { decodeDiagnostics, decodeServers, decodeStatus, errorText } from "./api";

// Replies exactly as the native side writes them.
const initialStatus =
  '{"state":"disconnected","serverId":null,"serverName":null,"serverCity":null,"countryCode":null,' +
  '"tunnelIp":null,"publicIp":null,"stats":null,"errorMessage":null,"isRealTunnelActive":false}';
const refusedConnect =
  '{"state":"unsupported","serverId":"f0000000-0000-0000-0000-000000000002","serverName":"Frankfurt, Germany",' +
  '"serverCity":"Frankfurt","countryCode":"DE","tunnelIp":null,"publicIp":null,"stats":null,' +
  '"errorMessage":"VPN server not configured. Please deploy an Orvane VPN server first.","isRealTunnelActive":false}';
const oneServer =
  '[{"id":"f0000000-0000-0000-0000-000000000001","countryCode":"SO","countryName":"Somalia","city":"Mogadishu",' +
  '"region":"Africa","status":"PLANNED","isVerified":false,"isActive":false,"latencyMs":999,"currentLoad":0,' +
  '"note":"Dedicated in-country infrastructure evaluation underway. Gateway not deployed."}]';
const diagnostics =
  '{"os":"linux","arch":"x86_64","wireguard_driver":"WireGuard\u00ae 0.0.20210914 (ChaCha20-Poly1305 / Curve25519)",' +
  '"app_version":"0.1.0-beta.1","network_extension_status":"WireGuard-NT / Wintun Driver Interface"}';

describe("reply decoding", () => {
  it("reads the wire records", () => {
    expect(decodeStatus(JSON.parse(initialStatus))).toMatchObject({ state: "disconnected", serverId: null, stats: null });
    expect(decodeStatus(JSON.parse(refusedConnect))).toMatchObject({
      state: "unsupported",
      serverCity: "Frankfurt",
      errorMessage: "VPN server not configured. Please deploy an Orvane VPN server first.",
    });
    const [server] = decodeServers(JSON.parse(oneServer));
    expect(server).toMatchObject({ countryCode: "SO", status: "PLANNED", latencyMs: 999, isActive: false });
    expect(decodeDiagnostics(JSON.parse(diagnostics)).wireguard_driver).toMatch(/^WireGuard\u00ae 0/);
  });

  it("reads nested statistics, empty texts and huge counters", () => {
    const status = decodeStatus({
      ...JSON.parse(initialStatus),
      state: "connected",
      serverName: "",
      stats: { bytesReceived: 18446744073709551615, bytesSent: 0, durationSeconds: 5, currentUploadSpeedBps: 1, currentDownloadSpeedBps: 2 },
    });
    expect(status.serverName).toBe("");
    expect(status.stats?.bytesReceived).toBeGreaterThan(1e19);
  });

  it.each([
    ["a state it does not know", { ...JSON.parse(initialStatus), state: "Connected" }, /connection state in "state"/],
    ["a number where a text belongs", { ...JSON.parse(initialStatus), serverId: 5 }, /"serverId"/],
    ["no object at all", "disconnected", /an object/],
    ["a negative counter", { ...JSON.parse(initialStatus), stats: { bytesReceived: -1 } }, /in "stats\.bytesReceived"/],
  ])("rejects %s with a message naming the fault", (_, reply, message) => {
    expect(() => decodeStatus(reply)).toThrow(message);
  });

  it("rejects a server list that is not a list", () => {
    expect(() => decodeServers({})).toThrow(/a list/);
    expect(() => decodeServers([{ id: "x" }])).toThrow(/in "\[0\]\.countryCode"/);
  });
});

describe("errorText", () => {
  it("keeps the native side's text exactly and turns anything else into text", () => {
    const text = "invalid args `countryCode` for command `connect_tunnel`: invalid type: null, expected a string";
    expect(errorText(text)).toBe(text);
    expect(errorText(new Error("bridge gone"))).toBe("bridge gone");
    expect(errorText({ code: 5 })).toBe('{"code":5}');
    expect(errorText(undefined)).toBe("undefined");
  });
});
