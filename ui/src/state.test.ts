import { describe, expect, it } from "vitest";
import type { ConnectionState, ConnectionStatus, VpnServer } from "./api";
import {
  canConnect,
  canDisconnect,
  connectArgsFor,
  describeAttempt,
  initialModel,
  readTokenInput,
  shouldPoll,
  statusRows,
  type Model,
} from "./state";

const reason = "VPN server not configured. Please deploy an Orvane VPN server first.";

const frankfurt: VpnServer = {
  id: "f0000000-0000-0000-0000-000000000002",
  countryCode: "DE",
  countryName: "Germany",
  city: "Frankfurt",
  region: "Europe",
  status: "NOT_AVAILABLE",
  isVerified: false,
  isActive: false,
  latencyMs: 999,
  currentLoad: 0,
  note: reason,
};

function status(state: ConnectionState, extra: Partial<ConnectionStatus> = {}): ConnectionStatus {
  return {
    state,
    serverId: null,
    serverName: null,
    serverCity: null,
    countryCode: null,
    tunnelIp: null,
    publicIp: null,
    stats: null,
    errorMessage: null,
    isRealTunnelActive: false,
    ...extra,
  };
}

describe("polling", () => {
  it.each<[ConnectionState, boolean, boolean]>([
    ["connected", true, true],
    ["connecting", true, true],
    ["connected", false, false],
    ["connecting", false, false],
    ["disconnected", true, false],
    ["disconnecting", true, false],
    ["error", true, false],
    ["unsupported", true, false],
  ])("%s, visible %s -> %s", (state, visible, expected) => {
    expect(shouldPoll(status(state), visible)).toBe(expected);
  });

  it("does not poll before the status is known", () => {
    expect(shouldPoll(null, true)).toBe(false);
  });
});

describe("connect and disconnect", () => {
  it("sends the selected server's texts", () => {
    expect(connectArgsFor(frankfurt)).toEqual({
      serverId: frankfurt.id,
      serverName: "Frankfurt, Germany",
      serverCity: "Frankfurt",
      countryCode: "DE",
    });
  });

  it("shows a refused connection as an answer with its reason", () => {
    const reply = status("unsupported", { serverName: "Frankfurt, Germany", errorMessage: reason });
    expect(describeAttempt({ action: "connect", phase: "answered", target: "Frankfurt, Germany", reply })).toEqual({
      tone: "warn",
      title: "Could not connect to Frankfurt, Germany",
      reason,
      replyState: "unsupported",
    });
  });

  it("says so when a refusal carries no reason", () => {
    const view = describeAttempt({ action: "connect", phase: "answered", target: "X", reply: status("error") });
    expect(view.tone).toBe("bad");
    expect(view.reason).toContain("Error");
  });

  it("shows a failed call with the native text", () => {
    const error = "poisoned lock: another task failed inside";
    expect(describeAttempt({ action: "disconnect", phase: "failed", target: "X", error })).toMatchObject({
      tone: "bad",
      reason: error,
      replyState: null,
    });
  });

  it("offers the controls only when they can do something", () => {
    const model: Model = initialModel(true);
    expect(canConnect(model)).toBe(false);
    expect(canDisconnect(model)).toBe(false);

    model.servers = { kind: "ready", value: [frankfurt] };
    model.selectedId = frankfurt.id;
    model.status = { value: status("disconnected"), error: null };
    expect(canConnect(model)).toBe(true);
    expect(canDisconnect(model)).toBe(false);

    model.status = { value: status("error", { errorMessage: reason }), error: null };
    expect(canDisconnect(model)).toBe(true);

    model.attempt = { action: "connect", phase: "pending", target: "Frankfurt, Germany" };
    expect(canConnect(model)).toBe(false);
    expect(canDisconnect(model)).toBe(false);

    const outside = initialModel(false);
    outside.servers = model.servers;
    outside.selectedId = frankfurt.id;
    expect(canConnect(outside)).toBe(false);
  });
});

describe("status rows", () => {
  const values = (s: ConnectionStatus | null) => Object.fromEntries(statusRows(s).map((row) => [row.key, row.value]));

  it("keeps every row, with absent and empty texts told apart", () => {
    expect(values(status("disconnected"))).toEqual({
      state: "Disconnected",
      serverName: "—",
      serverCity: "—",
      countryCode: "—",
      serverId: "—",
      tunnelIp: "—",
      publicIp: "—",
      isRealTunnelActive: "Not active",
      errorMessage: "—",
    });
    expect(values(status("error", { serverName: "", errorMessage: reason }))).toMatchObject({
      state: "Error",
      serverName: "(empty)",
      errorMessage: reason,
    });
  });

  it("has the same rows while the status is still loading", () => {
    expect(statusRows(null).map((row) => row.key)).toEqual(statusRows(status("connected")).map((row) => row.key));
  });
});

describe("token input", () => {
  it("trims what a paste brings along and refuses an empty token", () => {
    expect(readTokenInput("  eyJhbGciOi.abc\n")).toEqual({ ok: true, token: "eyJhbGciOi.abc" });
    expect(readTokenInput(" \t\n")).toEqual({ ok: false, error: "Paste a session token first." });
  });
});
