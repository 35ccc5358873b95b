// The tray icon: its picture and tooltip follow the connection, its menu
// connects to the selected server, disconnects, shows the window and quits.
// Showing the window and quitting are the shell's own predefined items (the
// page may not change the window itself), and a left click on the icon shows
// the window too.

import { type ConnectionState, errorText } from "./api";
import { Desktop, type Image, type Menu, type MenuItem, type TrayIcon } from "./desktop";
import { stateLabel } from "./format";
import { canConnect, canDisconnect, selectedServer, serverTitle, type Model } from "./state";

export type TrayLook = "disconnected" | "connecting" | "connected" | "error";

export function trayLook(state: ConnectionState | undefined): TrayLook {
  switch (state) {
    case "connected":
      return "connected";
    case "connecting":
    case "disconnecting":
      return "connecting";
    case "error":
    case "unsupported":
      return "error";
    default:
      return "disconnected";
  }
}

const colours: Record<TrayLook, [number, number, number]> = {
  disconnected: [120, 128, 140],
  connecting: [232, 163, 23],
  connected: [34, 170, 96],
  error: [214, 58, 58],
};

/** Our tray artwork, 32 by 32 RGBA: a disc in the state's colour with a white
 * mark: a ring when disconnected, a dot when connecting, a full disc when
 * connected, a bar when in error. */
export function trayArtwork(look: TrayLook, size = 32): Uint8Array {
  const pixels = new Uint8Array(size * size * 4);
  const [r, g, b] = colours[look];
  const centre = (size - 1) / 2;
  const outer = size / 2 - 1;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const distance = Math.hypot(x - centre, y - centre);
      const at = (y * size + x) * 4;
      if (distance > outer) continue;
      const inner = distance / outer;
      const white =
        (look === "disconnected" && inner > 0.35 && inner < 0.55) ||
        (look === "connecting" && inner < 0.3) ||
        (look === "error" && Math.abs(y - centre) < size * 0.08 && Math.abs(x - centre) < size * 0.3);
      pixels.set(white ? [255, 255, 255, 255] : [r, g, b, 255], at);
    }
  }
  return pixels;
}

export function trayTooltip(model: Model): string {
  const status = model.status.value;
  const state = status ? stateLabel(status.state) : "Status unknown";
  const server = status?.serverName;
  return server ? `Orvane VPN: ${state}, ${server}` : `Orvane VPN: ${state}`;
}

export function connectText(model: Model): string {
  const server = selectedServer(model);
  return server ? `Connect to ${serverTitle(server)}` : "Connect (choose a server first)";
}

interface Actions {
  connect(): void;
  disconnect(): void;
}

export class TrayController {
  private icon: TrayIcon | null = null;
  private readonly images = new Map<TrayLook, Image>();
  private connectItem: MenuItem | null = null;
  private disconnectItem: MenuItem | null = null;
  private shown: { look?: TrayLook; tooltip?: string; connect?: string; canConnect?: boolean; canDisconnect?: boolean } =
    {};
  private updating: Promise<void> = Promise.resolve();

  constructor(
    private readonly desktop: Desktop,
    private readonly actions: Actions,
  ) {}

  /** Creates the icon; a desktop without a tray answers an error, which is returned. */
  async start(model: Model): Promise<string | null> {
    try {
      for (const look of Object.keys(colours) as TrayLook[]) {
        this.images.set(look, await this.desktop.image.fromRgba(trayArtwork(look), 32, 32));
      }
      this.connectItem = await this.desktop.menu.item({ id: "connect", text: connectText(model), action: () => this.actions.connect() });
      this.disconnectItem = await this.desktop.menu.item({ id: "disconnect", text: "Disconnect", action: () => this.actions.disconnect() });
      const menu: Menu = await this.desktop.menu.create([
        this.connectItem,
        this.disconnectItem,
        await this.desktop.menu.predefined("Separator"),
        await this.desktop.menu.predefined("ShowAll", "Show window"),
        await this.desktop.menu.predefined("Quit", "Quit Orvane VPN"),
      ]);
      const look = trayLook(model.status.value?.state);
      this.icon = await this.desktop.tray.create({
        id: "orvane-vpn",
        icon: this.images.get(look)!,
        tooltip: trayTooltip(model),
        title: "Orvane VPN",
        menu,
        showMenuOnLeftClick: false,
      });
      this.shown = { look, tooltip: trayTooltip(model) };
      this.update(model);
      return null;
    } catch (reason) {
      return errorText(reason);
    }
  }

  /** Brings the icon and menu in line with the model; changes go one after another. */
  update(model: Model): void {
    if (this.icon === null) return;
    const icon = this.icon;
    const wanted = {
      look: trayLook(model.status.value?.state),
      tooltip: trayTooltip(model),
      connect: connectText(model),
      canConnect: canConnect(model),
      canDisconnect: canDisconnect(model),
    };
    this.updating = this.updating.then(async () => {
      const shown = this.shown;
      this.shown = wanted;
      const calls: Promise<unknown>[] = [];
      if (shown.look !== wanted.look) calls.push(icon.setIcon(this.images.get(wanted.look) ?? null));
      if (shown.tooltip !== wanted.tooltip) calls.push(icon.setTooltip(wanted.tooltip));
      if (shown.connect !== wanted.connect) calls.push(this.connectItem!.setText(wanted.connect));
      if (shown.canConnect !== wanted.canConnect) calls.push(this.connectItem!.setEnabled(wanted.canConnect));
      if (shown.canDisconnect !== wanted.canDisconnect) calls.push(this.disconnectItem!.setEnabled(wanted.canDisconnect));
      await Promise.allSettled(calls);
    });
  }
}
