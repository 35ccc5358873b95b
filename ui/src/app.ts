// The page's controller: owns the model, runs the commands, and hands every
// change to the views. Each failure is kept beside the part it belongs to.

import { errorText, type OrvaneApi } from "./api";
import { h } from "./dom";
import { Poller } from "./poller";
import {
  canConnect,
  canDisconnect,
  connectArgsFor,
  initialModel,
  loading,
  readTokenInput,
  selectedServer,
  serverTitle,
  shouldPoll,
  type Live,
  type Load,
  type Model,
  type Notice,
} from "./state";
import { createConnection } from "./views/connection";
import { createDiagnostics } from "./views/diagnostics";
import { createServerList } from "./views/servers";
import { createSession } from "./views/session";
import { createStatistics } from "./views/statistics";
import { createStatus } from "./views/status";
import { createTopBar } from "./views/topbar";

interface View {
  root: HTMLElement;
  update(model: Model): void;
}

export class App {
  private readonly model: Model;
  private readonly views: View[];
  private readonly poller = new Poller(() => this.pollOnce());
  private readonly observers: ((model: Model) => void)[] = [];
  // Answers to overlapping refreshes (a poll and a command) may come back in
  // any order; only the newest request of each kind is shown.
  private statusRequest = 0;
  private statsRequest = 0;
  private windowRequest = 0;

  constructor(
    private readonly api: OrvaneApi | null,
    mount: HTMLElement,
  ) {
    this.model = initialModel(api !== null);
    const topBar = createTopBar();
    this.views = [topBar];
    const main = h("main", { class: "layout" });
    if (api === null) {
      main.append(outsideNotice());
    } else {
      const servers = createServerList({ select: (id) => this.select(id), retry: () => void this.loadServers() });
      const session = createSession({
        save: (raw) => this.saveToken(raw),
        forget: () => void this.forgetToken(),
        toggleReveal: () => void this.toggleReveal(),
      });
      const statistics = createStatistics(() => this.poller.active);
      const connection = createConnection(
        { connect: () => void this.connect(), disconnect: () => void this.disconnect() },
        statistics.root,
      );
      const status = createStatus({ refresh: () => void this.refreshStatus() });
      const diagnostics = createDiagnostics({ retry: () => void this.loadDiagnostics() });
      this.views.push(servers, session, connection, status, statistics, diagnostics);
      main.append(
        h("div", { class: "column column-servers" }, servers.root, session.root),
        h(
          "div",
          { class: "column column-connection" },
          connection.root,
          h("div", { class: "pair" }, status.root, diagnostics.root),
        ),
      );
    }
    mount.replaceChildren(topBar.root, main);
    document.addEventListener("visibilitychange", () => this.render());
    // Maximising and restoring always resize the page.
    window.addEventListener("resize", () => void this.readMaximized());
    this.render();
  }

  /** Loads everything the page shows; each part settles on its own. */
  async start(): Promise<void> {
    if (this.api === null) return;
    await Promise.all([
      this.loadVersion(),
      this.readMaximized(),
      this.loadServers(),
      this.refreshStatus(),
      this.refreshStats(),
      this.loadDiagnostics(),
      this.loadSession(),
    ]);
  }

  private render(): void {
    this.poller.set(shouldPoll(this.model.status.value, document.visibilityState !== "hidden"));
    for (const view of this.views) view.update(this.model);
    for (const observer of this.observers) observer(this.model);
  }

  /** Calls `observer` now and after every change of the model. */
  observe(observer: (model: Model) => void): void {
    this.observers.push(observer);
    observer(this.model);
  }

  /** The model as it is now, for those that build on it (the tray icon). */
  get current(): Model {
    return this.model;
  }

  private change(mutate: (model: Model) => void): void {
    mutate(this.model);
    this.render();
  }

  private get bridge(): OrvaneApi {
    if (this.api === null) throw new Error("Orvane VPN is not running this page.");
    return this.api;
  }

  /** Puts how `fetch` went into one part of the model: ready with its value, or
   * failed with the error's text. */
  private async settle<T>(fetch: () => Promise<T>, put: (model: Model, load: Load<T>) => void): Promise<Load<T>> {
    let load: Load<T>;
    try {
      load = { kind: "ready", value: await fetch() };
    } catch (reason) {
      load = { kind: "failed", error: errorText(reason) };
    }
    this.change((m) => put(m, load));
    return load;
  }

  /** As `settle`, showing the part as loading until the answer comes. */
  private reload<T>(fetch: () => Promise<T>, put: (model: Model, load: Load<T>) => void): Promise<Load<T>> {
    this.change((m) => put(m, loading));
    return this.settle(fetch, put);
  }

  /** Puts the answer of `fetch` into a live part of the model, unless `newest`
   * says a later request has been made; a failure keeps the last value known. */
  private async refresh<T>(fetch: () => Promise<T>, newest: () => boolean, part: (model: Model) => Live<T>) {
    let answer: Live<T> | { error: string };
    try {
      answer = { value: await fetch(), error: null };
    } catch (reason) {
      answer = { error: errorText(reason) };
    }
    if (newest()) this.change((m) => Object.assign(part(m), answer));
  }

  // ---- window --------------------------------------------------------------

  /** The maximise control shows restore while the window is maximised. When
   * the shell cannot say, the control keeps what it showed. */
  private async readMaximized(): Promise<void> {
    if (this.api === null) return;
    const request = ++this.windowRequest;
    try {
      const maximized = await this.api.isMaximized();
      if (request === this.windowRequest) this.change((m) => (m.maximized = maximized));
    } catch {
      // The control still works; only its picture may be out of date.
    }
  }

  private async loadVersion(): Promise<void> {
    await this.settle(() => this.bridge.appVersion(), (m, version) => (m.version = version));
  }

  // ---- servers and the tunnel ---------------------------------------------

  async loadServers(): Promise<void> {
    await this.reload(
      () => this.bridge.getAvailableServers(),
      (m, servers) => {
        m.servers = servers;
        if (servers.kind === "ready" && !servers.value.some((server) => server.id === m.selectedId)) {
          m.selectedId = null;
        }
      },
    );
  }

  /** Returns whether the id named a server in the list. */
  select(id: string): boolean {
    if (this.model.servers.kind !== "ready" || !this.model.servers.value.some((s) => s.id === id)) return false;
    this.change((m) => (m.selectedId = id));
    return true;
  }

  async connect(): Promise<void> {
    const server = selectedServer(this.model);
    if (server === null || !canConnect(this.model)) return;
    const target = serverTitle(server);
    this.change((m) => (m.attempt = { action: "connect", phase: "pending", target }));
    try {
      const reply = await this.bridge.connectTunnel(connectArgsFor(server));
      this.change((m) => (m.attempt = { action: "connect", phase: "answered", target, reply }));
    } catch (reason) {
      this.change((m) => (m.attempt = { action: "connect", phase: "failed", target, error: errorText(reason) }));
    }
    await Promise.all([this.refreshStatus(), this.refreshStats()]);
  }

  async disconnect(): Promise<void> {
    if (!canDisconnect(this.model)) return;
    const target = this.model.status.value?.serverName ?? "the server";
    this.change((m) => (m.attempt = { action: "disconnect", phase: "pending", target }));
    try {
      const reply = await this.bridge.disconnectTunnel();
      this.change((m) => (m.attempt = { action: "disconnect", phase: "answered", target, reply }));
    } catch (reason) {
      this.change((m) => (m.attempt = { action: "disconnect", phase: "failed", target, error: errorText(reason) }));
    }
    await Promise.all([this.refreshStatus(), this.refreshStats()]);
  }

  async refreshStatus(): Promise<void> {
    const request = ++this.statusRequest;
    await this.refresh(
      () => this.bridge.getConnectionStatus(),
      () => request === this.statusRequest,
      (m) => m.status,
    );
  }

  private async refreshStats(): Promise<void> {
    const request = ++this.statsRequest;
    await this.refresh(
      () => this.bridge.getConnectionStatistics(),
      () => request === this.statsRequest,
      (m) => m.stats,
    );
  }

  private async pollOnce(): Promise<void> {
    await Promise.all([this.refreshStats(), this.refreshStatus()]);
  }

  async loadDiagnostics(): Promise<void> {
    await this.reload(() => this.bridge.getSystemDiagnostics(), (m, diagnostics) => (m.diagnostics = diagnostics));
  }

  // ---- session token -------------------------------------------------------

  /** Reads whether a token is stored, without keeping the token. */
  private async loadSession(): Promise<boolean | null> {
    const stored = await this.settle(
      async () => (await this.bridge.loadSecureToken()) !== null,
      (m, load) => (m.session.stored = load),
    );
    return stored.kind === "ready" ? stored.value : null;
  }

  private notice(notice: Notice | null): void {
    this.change((m) => (m.session.notice = notice));
  }

  async saveToken(raw: string): Promise<boolean> {
    if (this.model.session.busy !== null) return false;
    const input = readTokenInput(raw);
    if (!input.ok) {
      this.notice({ tone: "bad", text: input.error });
      return false;
    }
    this.change((m) => {
      m.session.busy = "save";
      m.session.notice = null;
    });
    let saved = false;
    try {
      saved = await this.bridge.saveSecureToken(input.token);
      if (!saved) this.notice({ tone: "bad", text: "The credential store did not save the token." });
    } catch (reason) {
      this.notice({ tone: "bad", text: errorText(reason) });
    }
    if (saved) {
      const stored = await this.loadSession();
      this.notice(
        stored === false
          ? { tone: "warn", text: "The token was accepted but the store does not give it back." }
          : { tone: "good", text: "Session token saved." },
      );
      this.change((m) => (m.session.revealed = null));
    }
    this.change((m) => (m.session.busy = null));
    return saved;
  }

  async forgetToken(): Promise<boolean> {
    if (this.model.session.busy !== null) return false;
    this.change((m) => {
      m.session.busy = "forget";
      m.session.notice = null;
      m.session.revealed = null;
    });
    let forgotten = false;
    try {
      forgotten = await this.bridge.deleteSecureToken();
      if (!forgotten) this.notice({ tone: "bad", text: "The credential store did not remove the token." });
    } catch (reason) {
      this.notice({ tone: "bad", text: errorText(reason) });
    }
    const stored = await this.loadSession();
    if (forgotten) {
      this.notice(
        stored === true
          ? { tone: "warn", text: "The store reported the token removed, but it is still there." }
          : { tone: "good", text: "Session token forgotten." },
      );
    }
    this.change((m) => (m.session.busy = null));
    return forgotten;
  }

  /** Shows the stored token on request, fetched fresh, and hides it again. */
  async toggleReveal(): Promise<void> {
    if (this.model.session.revealed !== null) {
      this.change((m) => (m.session.revealed = null));
      return;
    }
    if (this.model.session.busy !== null) return;
    this.change((m) => {
      m.session.busy = "reveal";
      m.session.notice = null;
    });
    try {
      const token = await this.bridge.loadSecureToken();
      this.change((m) => {
        m.session.stored = { kind: "ready", value: token !== null };
        m.session.revealed = token;
        if (token === null) m.session.notice = { tone: "neutral", text: "No session token is saved." };
      });
    } catch (reason) {
      this.notice({ tone: "bad", text: errorText(reason) });
    }
    this.change((m) => (m.session.busy = null));
  }
}

function outsideNotice(): HTMLElement {
  return h(
    "section",
    { class: "card outside", role: "alert", "data-testid": "outside-app" },
    h("h2", { class: "card-title", text: "Open this page in Orvane VPN" }),
    h(
      "p",
      {},
      "This is the interface of the Orvane VPN desktop app. It reaches the VPN only through the app's own bridge, " +
        "which a web browser does not have, so nothing here can connect or read your session.",
    ),
    h("p", {}, "Start the app with ", h("code", { text: "make dev" }), " or ", h("code", { text: "make run" }), " from the project folder."),
  );
}
