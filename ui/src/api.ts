// Typed access to the native side. Every reply is checked against the record
// it should be, so a malformed answer surfaces as a readable error where the
// call was made instead of as a broken view later.

import { count, type Decoder, flag, listOf, object, oneOf, orNull, Shape, text } from "./decode";

export type ConnectionState =
  | "disconnected"
  | "connecting"
  | "connected"
  | "disconnecting"
  | "error"
  | "unsupported";

export interface ConnectionStatistics {
  bytesReceived: number;
  bytesSent: number;
  durationSeconds: number;
  currentUploadSpeedBps: number;
  currentDownloadSpeedBps: number;
}

export interface ConnectionStatus {
  state: ConnectionState;
  serverId: string | null;
  serverName: string | null;
  serverCity: string | null;
  countryCode: string | null;
  tunnelIp: string | null;
  publicIp: string | null;
  stats: ConnectionStatistics | null;
  errorMessage: string | null;
  isRealTunnelActive: boolean;
}

export interface VpnServer {
  id: string;
  countryCode: string;
  countryName: string;
  city: string;
  region: string;
  status: string;
  isVerified: boolean;
  isActive: boolean;
  latencyMs: number;
  currentLoad: number;
  note: string | null;
}

export interface SystemDiagnostics {
  os: string;
  arch: string;
  wireguard_driver: string;
  app_version: string;
  network_extension_status: string;
}

export interface ConnectArgs {
  serverId: string;
  serverName: string;
  serverCity: string;
  countryCode: string;
}

export type DesktopTheme = "light" | "dark";

/** What the native side injects as `window.orvane`. */
export interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    orvane?: Bridge;
  }
}

/** A failed call: `text` is exactly what the native side answered. */
export class CommandError extends Error {
  constructor(
    readonly command: string,
    readonly text: string,
  ) {
    super(text);
    this.name = "CommandError";
  }
}

/** The bridge answers failures with the error string itself; anything else is
 * a fault of the transport and is turned into text rather than lost. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  try {
    const json = JSON.stringify(reason);
    if (json !== undefined) return json;
  } catch {
    // fall through to String()
  }
  return String(reason);
}

export function findBridge(scope: { orvane?: unknown }): Bridge | null {
  const candidate = scope.orvane as Partial<Bridge> | null | undefined;
  return candidate && typeof candidate.invoke === "function" ? (candidate as Bridge) : null;
}

// ---- reply decoding -------------------------------------------------------

const connectionStates: readonly ConnectionState[] = [
  "disconnected",
  "connecting",
  "connected",
  "disconnecting",
  "error",
  "unsupported",
];

export const decodeStatistics = object<ConnectionStatistics>({
  bytesReceived: count,
  bytesSent: count,
  durationSeconds: count,
  currentUploadSpeedBps: count,
  currentDownloadSpeedBps: count,
});

export const decodeStatus = object<ConnectionStatus>({
  state: oneOf(connectionStates, "a connection state"),
  serverId: orNull(text),
  serverName: orNull(text),
  serverCity: orNull(text),
  countryCode: orNull(text),
  tunnelIp: orNull(text),
  publicIp: orNull(text),
  stats: orNull(decodeStatistics),
  errorMessage: orNull(text),
  isRealTunnelActive: flag,
});

export const decodeServers = listOf(
  object<VpnServer>({
    id: text,
    countryCode: text,
    countryName: text,
    city: text,
    region: text,
    status: text,
    isVerified: flag,
    isActive: flag,
    latencyMs: count,
    currentLoad: count,
    note: orNull(text),
  }),
);

export const decodeDiagnostics = object<SystemDiagnostics>({
  os: text,
  arch: text,
  wireguard_driver: text,
  app_version: text,
  network_extension_status: text,
});

const decodeTheme = oneOf<DesktopTheme>(["light", "dark"], `"light" or "dark"`);

/** Runs `command` on the native side and reads its answer with `decode`. A
 * refusal keeps the native side's text; an answer of the wrong shape says what
 * was expected. Either way the call fails with a CommandError. */
export async function call<T>(bridge: Bridge, command: string, decode: Decoder<T>, args?: unknown): Promise<T> {
  let reply: unknown;
  try {
    reply = await bridge.invoke(command, args);
  } catch (reason) {
    throw new CommandError(command, errorText(reason));
  }
  try {
    return decode(reply);
  } catch (fault) {
    const expected = fault instanceof Shape ? fault.message : errorText(fault);
    throw new CommandError(command, `${command} answered with an unexpected reply (expected ${expected})`);
  }
}

// ---- the commands ---------------------------------------------------------

export class OrvaneApi {
  constructor(private readonly bridge: Bridge) {}

  getAvailableServers = () => call(this.bridge, "get_available_servers", decodeServers);
  connectTunnel = (args: ConnectArgs) => call(this.bridge, "connect_tunnel", decodeStatus, args);
  disconnectTunnel = () => call(this.bridge, "disconnect_tunnel", decodeStatus);
  getConnectionStatus = () => call(this.bridge, "get_connection_status", decodeStatus);
  getConnectionStatistics = () => call(this.bridge, "get_connection_statistics", decodeStatistics);
  getSystemDiagnostics = () => call(this.bridge, "get_system_diagnostics", decodeDiagnostics);
  saveSecureToken = (token: string) => call(this.bridge, "save_secure_token", flag, { token });
  loadSecureToken = () => call(this.bridge, "load_secure_token", orNull(text));
  deleteSecureToken = () => call(this.bridge, "delete_secure_token", flag);

  appVersion = () => call(this.bridge, "app.version", text);
  isMaximized = () => call(this.bridge, "window.is_maximized", flag);
  windowTheme = () => call(this.bridge, "window.theme", decodeTheme);
}
