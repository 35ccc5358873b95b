// A handle for end-to-end drivers that run script in the real window, installed
// only by a test build (`vite build --mode test`):
//
//   await window.__orvaneTest.ready;            // first loads settled
//   window.__orvaneTest.select(id);             // true when id is listed
//   await window.__orvaneTest.connect();        // resolves once the reply is shown
//   window.__orvaneTest.snapshot();             // what the page shows now
//
// Every action runs the same controller path as the matching click or key
// press, and snapshot() reads the rendered page (elements marked with
// data-testid and data-field), not the model, so a driver checks what a person
// sees. It offers nothing a user of the page could not do.

import type { App } from "./app";

export interface Snapshot {
  outsideApp: boolean;
  version: string;
  topBarState: string;
  servers: string[];
  selectedId: string | null;
  connectEnabled: boolean;
  disconnectEnabled: boolean;
  attempt: { title: string; state: string | null; reason: string };
  status: Record<string, string>;
  stats: Record<string, string>;
  diagnostics: Record<string, string>;
  session: { summary: string; notice: string; revealed: string };
  errors: string[];
}

export interface TestHook {
  ready: Promise<void>;
  select(id: string): boolean;
  connect(): Promise<Snapshot>;
  disconnect(): Promise<Snapshot>;
  saveToken(token: string): Promise<Snapshot>;
  forgetToken(): Promise<Snapshot>;
  toggleReveal(): Promise<Snapshot>;
  snapshot(): Snapshot;
}

declare global {
  interface Window {
    __orvaneTest?: TestHook;
  }
}

function textOf(testId: string): string {
  return document.querySelector(`[data-testid="${testId}"]`)?.textContent ?? "";
}

function group(prefix: string): Record<string, string> {
  const values: Record<string, string> = {};
  for (const element of document.querySelectorAll(`[data-field^="${prefix}."]`)) {
    values[element.getAttribute("data-field")!.slice(prefix.length + 1)] = element.textContent ?? "";
  }
  return values;
}

function isEnabled(testId: string): boolean {
  const button = document.querySelector<HTMLButtonElement>(`[data-testid="${testId}"]`);
  return button !== null && !button.disabled;
}

export function snapshot(): Snapshot {
  const state = document.querySelector<HTMLElement>('[data-testid="attempt-state"]');
  const revealed = document.querySelector<HTMLInputElement>('[data-testid="session-revealed"]');
  return {
    outsideApp: document.querySelector('[data-testid="outside-app"]') !== null,
    version: textOf("app-version"),
    topBarState: textOf("topbar-state"),
    servers: [...document.querySelectorAll("[data-server-id]")].map((e) => e.getAttribute("data-server-id") ?? ""),
    selectedId: document.querySelector<HTMLInputElement>(".server-radio:checked")?.value ?? null,
    connectEnabled: isEnabled("connect-button"),
    disconnectEnabled: isEnabled("disconnect-button"),
    attempt: {
      title: textOf("attempt-title"),
      state: state && !state.hidden ? (state.textContent ?? "") : null,
      reason: textOf("attempt-reason"),
    },
    status: group("status"),
    stats: group("stats"),
    diagnostics: group("diagnostics"),
    session: { summary: textOf("session-summary"), notice: textOf("session-notice"), revealed: revealed?.value ?? "" },
    errors: [...document.querySelectorAll<HTMLElement>(".inline-error:not([hidden])")].map((e) => e.textContent ?? ""),
  };
}

export function installTestHook(app: App, ready: Promise<void>): void {
  window.__orvaneTest = {
    ready,
    select: (id) => app.select(id),
    connect: () => app.connect().then(snapshot),
    disconnect: () => app.disconnect().then(snapshot),
    saveToken: (token) => app.saveToken(token).then(snapshot),
    forgetToken: () => app.forgetToken().then(snapshot),
    toggleReveal: () => app.toggleReveal().then(snapshot),
    snapshot,
  };
}
