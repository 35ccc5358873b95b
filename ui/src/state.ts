// The page's model and the decisions taken on it, kept free of the DOM so
// they can be checked on their own.

import type {
  ConnectArgs,
  ConnectionState,
  ConnectionStatistics,
  ConnectionStatus,
  SystemDiagnostics,
  VpnServer,
} from "./api";
import { optionalText, stateLabel, type Tone } from "./format";

/** A value that is being fetched, has arrived, or could not be had. */
export type Load<T> =
  | { kind: "loading" }
  | { kind: "ready"; value: T }
  | { kind: "failed"; error: string };

export const loading = { kind: "loading" } as const;

/** A value kept across refreshes: a failed refresh reports its error but does
 * not blank what was last known. */
export interface Live<T> {
  value: T | null;
  error: string | null;
}

export type TunnelAction = "connect" | "disconnect";

export type Attempt =
  | { action: TunnelAction; phase: "pending"; target: string }
  | { action: TunnelAction; phase: "answered"; target: string; reply: ConnectionStatus }
  | { action: TunnelAction; phase: "failed"; target: string; error: string };

export type SessionBusy = "save" | "forget" | "reveal";

export interface Notice {
  tone: Tone;
  text: string;
}

export interface Session {
  stored: Load<boolean>;
  busy: SessionBusy | null;
  notice: Notice | null;
  /** The stored token, only while the user has asked to see it. */
  revealed: string | null;
}

export interface Model {
  bridge: boolean;
  version: Load<string>;
  servers: Load<VpnServer[]>;
  selectedId: string | null;
  status: Live<ConnectionStatus>;
  attempt: Attempt | null;
  stats: Live<ConnectionStatistics>;
  diagnostics: Load<SystemDiagnostics>;
  session: Session;
  /** Whether the window fills the screen, as the shell last said. */
  maximized: boolean;
}

export function initialModel(bridge: boolean): Model {
  return {
    bridge,
    version: loading,
    servers: loading,
    selectedId: null,
    status: { value: null, error: null },
    attempt: null,
    stats: { value: null, error: null },
    diagnostics: loading,
    session: { stored: loading, busy: null, notice: null, revealed: null },
    maximized: false,
  };
}

/** States in which traffic counters move and are worth polling. */
export function isLive(state: ConnectionState): boolean {
  return state === "connected" || state === "connecting";
}

export function shouldPoll(status: ConnectionStatus | null, pageVisible: boolean): boolean {
  return pageVisible && status !== null && isLive(status.state);
}

export function selectedServer(model: Model): VpnServer | null {
  if (model.servers.kind !== "ready" || model.selectedId === null) return null;
  return model.servers.value.find((server) => server.id === model.selectedId) ?? null;
}

export function serverTitle(server: VpnServer): string {
  return `${server.city}, ${server.countryName}`;
}

export function connectArgsFor(server: VpnServer): ConnectArgs {
  return {
    serverId: server.id,
    serverName: serverTitle(server),
    serverCity: server.city,
    countryCode: server.countryCode,
  };
}

export function isBusy(model: Model): boolean {
  return model.attempt?.phase === "pending";
}

export function canConnect(model: Model): boolean {
  return model.bridge && !isBusy(model) && selectedServer(model) !== null;
}

export function canDisconnect(model: Model): boolean {
  const state = model.status.value?.state;
  return model.bridge && !isBusy(model) && state !== undefined && state !== "disconnected";
}

export interface AttemptView {
  tone: Tone;
  title: string;
  /** The reason the native side gave, shown verbatim. */
  reason: string | null;
  /** The state the reply carried, when there was a reply. */
  replyState: ConnectionState | null;
}

/** How the outcome of the last connect or disconnect reads. A refused
 * connection is an answer with a reason, not a failure of the page. */
export function describeAttempt(attempt: Attempt): AttemptView {
  const verb = attempt.action === "connect" ? "Connecting to" : "Disconnecting from";
  switch (attempt.phase) {
    case "pending":
      return { tone: "busy", title: `${verb} ${attempt.target}…`, reason: null, replyState: null };
    case "failed":
      return {
        tone: "bad",
        title: attempt.action === "connect" ? "Connect failed" : "Disconnect failed",
        reason: attempt.error,
        replyState: null,
      };
    case "answered": {
      const { state, errorMessage } = attempt.reply;
      if (attempt.action === "disconnect") {
        return {
          tone: errorMessage === null ? "neutral" : "warn",
          title: errorMessage === null ? "Disconnected" : "Disconnected with a problem",
          reason: errorMessage,
          replyState: state,
        };
      }
      if (state === "connected") {
        return { tone: "good", title: `Connected to ${attempt.target}`, reason: errorMessage, replyState: state };
      }
      if (state === "connecting") {
        return { tone: "busy", title: `Connecting to ${attempt.target}…`, reason: errorMessage, replyState: state };
      }
      return {
        tone: state === "error" ? "bad" : "warn",
        title: `Could not connect to ${attempt.target}`,
        reason: errorMessage ?? `The tunnel answered “${stateLabel(state)}” without a reason.`,
        replyState: state,
      };
    }
  }
}

export interface Row {
  key: string;
  label: string;
  value: string;
}

/** Every field of the status, always in the same rows so nothing shifts when
 * values come and go. */
export function statusRows(status: ConnectionStatus | null): Row[] {
  const text = (value: string | null | undefined) => (status ? optionalText(value ?? null) : "…");
  return [
    { key: "state", label: "State", value: status ? stateLabel(status.state) : "…" },
    { key: "serverName", label: "Server", value: text(status?.serverName) },
    { key: "serverCity", label: "City", value: text(status?.serverCity) },
    { key: "countryCode", label: "Country", value: text(status?.countryCode) },
    { key: "serverId", label: "Server ID", value: text(status?.serverId) },
    { key: "tunnelIp", label: "Tunnel address", value: text(status?.tunnelIp) },
    { key: "publicIp", label: "Public address", value: text(status?.publicIp) },
    {
      key: "isRealTunnelActive",
      label: "Real tunnel",
      value: status ? (status.isRealTunnelActive ? "Active" : "Not active") : "…",
    },
    { key: "errorMessage", label: "Message", value: text(status?.errorMessage) },
  ];
}

export type TokenInput = { ok: true; token: string } | { ok: false; error: string };

/** Pasted tokens often carry a stray line break or spaces around them. */
export function readTokenInput(raw: string): TokenInput {
  const token = raw.trim();
  if (token === "") return { ok: false, error: "Paste a session token first." };
  return { ok: true, token };
}

export function sessionSummary(stored: Load<boolean>): Notice {
  switch (stored.kind) {
    case "loading":
      return { tone: "busy", text: "Checking…" };
    case "failed":
      return { tone: "bad", text: stored.error };
    case "ready":
      return stored.value
        ? { tone: "good", text: "Session token saved" }
        : { tone: "neutral", text: "No session token saved" };
  }
}
