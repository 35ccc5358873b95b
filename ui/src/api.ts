// Typed access to the native side. Every reply is checked against the record
// it should be, so a malformed answer surfaces as a readable error where the
// call was made instead of as a broken view later.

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

type Decoder<T> = (value: unknown) => T;

class Shape extends Error {}

function record(value: unknown): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Shape("an object");
  }
  return value as Record<string, unknown>;
}

function text(obj: Record<string, unknown>, key: string): string {
  const value = obj[key];
  if (typeof value !== "string") throw new Shape(`a string in "${key}"`);
  return value;
}

function optionalText(obj: Record<string, unknown>, key: string): string | null {
  const value = obj[key];
  if (value === null || value === undefined) return null;
  if (typeof value !== "string") throw new Shape(`a string or null in "${key}"`);
  return value;
}

function flag(obj: Record<string, unknown>, key: string): boolean {
  const value = obj[key];
  if (typeof value !== "boolean") throw new Shape(`true or false in "${key}"`);
  return value;
}

function count(obj: Record<string, unknown>, key: string): number {
  const value = obj[key];
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) {
    throw new Shape(`a non-negative number in "${key}"`);
  }
  return value;
}

const connectionStates: readonly ConnectionState[] = [
  "disconnected",
  "connecting",
  "connected",
  "disconnecting",
  "error",
  "unsupported",
];

export const decodeStatistics: Decoder<ConnectionStatistics> = (value) => {
  const obj = record(value);
  return {
    bytesReceived: count(obj, "bytesReceived"),
    bytesSent: count(obj, "bytesSent"),
    durationSeconds: count(obj, "durationSeconds"),
    currentUploadSpeedBps: count(obj, "currentUploadSpeedBps"),
    currentDownloadSpeedBps: count(obj, "currentDownloadSpeedBps"),
  };
};

export const decodeStatus: Decoder<ConnectionStatus> = (value) => {
  const obj = record(value);
  const state = obj.state;
  if (!connectionStates.includes(state as ConnectionState)) {
    throw new Shape(`a connection state in "state"`);
  }
  return {
    state: state as ConnectionState,
    serverId: optionalText(obj, "serverId"),
    serverName: optionalText(obj, "serverName"),
    serverCity: optionalText(obj, "serverCity"),
    countryCode: optionalText(obj, "countryCode"),
    tunnelIp: optionalText(obj, "tunnelIp"),
    publicIp: optionalText(obj, "publicIp"),
    stats: obj.stats === null || obj.stats === undefined ? null : decodeStatistics(obj.stats),
    errorMessage: optionalText(obj, "errorMessage"),
    isRealTunnelActive: flag(obj, "isRealTunnelActive"),
  };
};

const decodeServer: Decoder<VpnServer> = (value) => {
  const obj = record(value);
  return {
    id: text(obj, "id"),
    countryCode: text(obj, "countryCode"),
    countryName: text(obj, "countryName"),
    city: text(obj, "city"),
    region: text(obj, "region"),
    status: text(obj, "status"),
    isVerified: flag(obj, "isVerified"),
    isActive: flag(obj, "isActive"),
    latencyMs: count(obj, "latencyMs"),
    currentLoad: count(obj, "currentLoad"),
    note: optionalText(obj, "note"),
  };
};

export const decodeServers: Decoder<VpnServer[]> = (value) => {
  if (!Array.isArray(value)) throw new Shape("a list");
  return value.map(decodeServer);
};

export const decodeDiagnostics: Decoder<SystemDiagnostics> = (value) => {
  const obj = record(value);
  return {
    os: text(obj, "os"),
    arch: text(obj, "arch"),
    wireguard_driver: text(obj, "wireguard_driver"),
    app_version: text(obj, "app_version"),
    network_extension_status: text(obj, "network_extension_status"),
  };
};

const decodeBoolean: Decoder<boolean> = (value) => {
  if (typeof value !== "boolean") throw new Shape("true or false");
  return value;
};

const decodeOptionalString: Decoder<string | null> = (value) => {
  if (value === null) return null;
  if (typeof value !== "string") throw new Shape("a string or null");
  return value;
};

const decodeString: Decoder<string> = (value) => {
  if (typeof value !== "string") throw new Shape("a string");
  return value;
};

const decodeTheme: Decoder<DesktopTheme> = (value) => {
  if (value !== "light" && value !== "dark") throw new Shape(`"light" or "dark"`);
  return value;
};

// ---- the commands ---------------------------------------------------------

export class OrvaneApi {
  constructor(private readonly bridge: Bridge) {}

  private async call<T>(command: string, decode: Decoder<T>, args?: unknown): Promise<T> {
    let reply: unknown;
    try {
      reply = await this.bridge.invoke(command, args);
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

  getAvailableServers = () => this.call("get_available_servers", decodeServers);
  connectTunnel = (args: ConnectArgs) => this.call("connect_tunnel", decodeStatus, args);
  disconnectTunnel = () => this.call("disconnect_tunnel", decodeStatus);
  getConnectionStatus = () => this.call("get_connection_status", decodeStatus);
  getConnectionStatistics = () => this.call("get_connection_statistics", decodeStatistics);
  getSystemDiagnostics = () => this.call("get_system_diagnostics", decodeDiagnostics);
  saveSecureToken = (token: string) => this.call("save_secure_token", decodeBoolean, { token });
  loadSecureToken = () => this.call("load_secure_token", decodeOptionalString);
  deleteSecureToken = () => this.call("delete_secure_token", decodeBoolean);

  appVersion = () => this.call("app.version", decodeString);
  isMaximized = () => this.call("window.is_maximized", decodeBoolean);
  windowTheme = () => this.call("window.theme", decodeTheme);
}
