// What the app answers on the wire, as the end-to-end suites expect it: the server catalogue, the
// connection status and statistics, and the texts of its refusals.
export const notConfigured = "VPN server not configured. Please deploy an Orvane VPN server first.";

// The server a connect names in the suites: Frankfurt, Germany.
export const frankfurt = {
  serverId: "f0000000-0000-0000-0000-000000000002",
  serverName: "Germany",
  serverCity: "Frankfurt",
  countryCode: "DE",
};

export const status = (fields) => ({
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
export const disconnected = status({});
// What a connect to Frankfurt answers, and the status it leaves stored.
export const attempted = (fields) => status({ state: "unsupported", ...frankfurt, errorMessage: notConfigured, ...fields });
export const stored = (fields) => status({ state: "error", ...frankfurt, errorMessage: notConfigured, ...fields });

export const zeroStatistics = {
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
export const catalogue = [
  catalogueEntry("f0000000-0000-0000-0000-000000000003", "SG", "Singapore", "Singapore", "Asia Pacific", "NOT_AVAILABLE", notConfigured),
  catalogueEntry("f0000000-0000-0000-0000-000000000002", "DE", "Germany", "Frankfurt", "Europe", "NOT_AVAILABLE", notConfigured),
  catalogueEntry("f0000000-0000-0000-0000-000000000004", "US", "United States", "New York", "North America", "NOT_AVAILABLE", notConfigured),
  catalogueEntry("f0000000-0000-0000-0000-000000000001", "SO", "Somalia", "Mogadishu", "Africa", "PLANNED",
    "Dedicated in-country infrastructure evaluation underway. Gateway not deployed."),
];

export const invalidArgs = (key, command, reason) => `invalid args \`${key}\` for command \`${command}\`: ${reason}`;
export const missingKey = (key, command) => invalidArgs(key, command, `command ${command} missing required key ${key}`);
export const bytesPayload = (key, command) =>
  invalidArgs(key, command, `command ${command} expected a value for key ${key} but the IPC call used a bytes payload`);
export const aclRefused = (command) => `Command ${command} not allowed by ACL`;
export const notFound = (command) => `Command ${command} not found`;
