// Turning wire values into text for people.

import type { ConnectionState } from "./api";

const byteUnits = ["B", "KB", "MB", "GB", "TB", "PB", "EB"] as const;

/** Binary multiples, one decimal below 100 so the width stays steady while
 * counters grow; the unit is chosen after rounding so 1048575 B reads 1.0 MB
 * rather than 1024 KB. */
export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return "—";
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  let unit = 0;
  let value = bytes;
  while (unit < byteUnits.length - 1 && Number(steady(value)) >= 1024) {
    value /= 1024;
    unit += 1;
  }
  return `${steady(value)} ${byteUnits[unit]}`;
}

function steady(value: number): string {
  const oneDecimal = value.toFixed(1);
  return Number(oneDecimal) < 100 ? oneDecimal : value.toFixed(0);
}

export function formatSpeed(bytesPerSecond: number): string {
  const bytes = formatBytes(bytesPerSecond);
  return bytes === "—" ? bytes : `${bytes}/s`;
}

/** h:mm:ss; hours are not wrapped into days. */
export function formatDuration(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "—";
  const total = Math.floor(seconds);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return `${h}:${String(m).padStart(2, "0")}:${String(s).padStart(2, "0")}`;
}

/** The catalogue reports 999 ms when no latency has been measured. */
export const unknownLatencyMs = 999;

export function formatLatency(ms: number): string {
  return ms === unknownLatencyMs ? "Unknown" : `${ms} ms`;
}

/** A server that is not active has no load to speak of: its 0 is a
 * placeholder, not a measurement. */
export function formatLoad(load: number, isActive: boolean): string {
  return isActive ? `${load}%` : "—";
}

const stateLabels: Record<ConnectionState, string> = {
  disconnected: "Disconnected",
  connecting: "Connecting…",
  connected: "Connected",
  disconnecting: "Disconnecting…",
  error: "Error",
  unsupported: "Unsupported",
};

export function stateLabel(state: ConnectionState): string {
  return stateLabels[state];
}

export type Tone = "neutral" | "good" | "busy" | "warn" | "bad";

export function stateTone(state: ConnectionState): Tone {
  switch (state) {
    case "connected":
      return "good";
    case "connecting":
    case "disconnecting":
      return "busy";
    case "unsupported":
      return "warn";
    case "error":
      return "bad";
    case "disconnected":
      return "neutral";
  }
}

export interface Badge {
  label: string;
  tone: Tone;
}

/** Statuses that need a word of warning; an unknown status is still shown,
 * in plain words, rather than hidden. */
export function serverBadge(status: string): Badge | null {
  switch (status) {
    case "NOT_AVAILABLE":
      return { label: "Not available", tone: "bad" };
    case "PLANNED":
      return { label: "Planned", tone: "warn" };
    case "":
    case "AVAILABLE":
      return null;
    default: {
      const words = status.toLowerCase().replace(/_/g, " ");
      return { label: words.charAt(0).toUpperCase() + words.slice(1), tone: "neutral" };
    }
  }
}

/** An absent optional text reads as a dash; an empty one as "(empty)" so the
 * two stay distinguishable. */
export function optionalText(value: string | null): string {
  if (value === null) return "—";
  return value === "" ? "(empty)" : value;
}
