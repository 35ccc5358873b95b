import { describe, expect, it } from "vitest";
import type { ConnectionState, ConnectionStatus } from "./api";
import { initialModel } from "./state";
import { Desktop } from "./desktop";
import { TrayController, trayArtwork, trayLook, trayTooltip, type TrayLook } from "./tray";

describe("the tray icon", () => {
  it("has one look for each kind of state", () => {
    const cases: [ConnectionState | undefined, TrayLook][] = [
      [undefined, "disconnected"],
      ["disconnected", "disconnected"],
      ["connecting", "connecting"],
      ["disconnecting", "connecting"],
      ["connected", "connected"],
      ["error", "error"],
      ["unsupported", "error"],
    ];
    for (const [state, look] of cases) expect(trayLook(state), String(state)).toBe(look);
  });

  it("draws four different pictures of 32 by 32 RGBA pixels", () => {
    const pictures = (["disconnected", "connecting", "connected", "error"] as const).map((look) => trayArtwork(look));
    for (const picture of pictures) expect(picture.length).toBe(32 * 32 * 4);
    const centres = pictures.map((picture) => Array.from(picture.slice((16 * 32 + 16) * 4, (16 * 32 + 16) * 4 + 4)).join());
    expect(new Set(pictures.map((picture) => picture.join())).size).toBe(4);
    expect(centres[2]).not.toBe(centres[0]);
    expect(Array.from(pictures[0]!.slice(0, 4))).toEqual([0, 0, 0, 0]); // the corners are clear
  });

  it("says the state and the server in its tooltip", () => {
    const model = initialModel(true);
    expect(trayTooltip(model)).toBe("Orvane VPN: Status unknown");
    model.status.value = { state: "error", serverName: "Frankfurt, Germany" } as ConnectionStatus;
    expect(trayTooltip(model)).toMatch(/^Orvane VPN: .+, Frankfurt, Germany$/);
  });

  it("reports the shell's own text when the desktop has no tray", async () => {
    let rid = 0;
    const desktop = new Desktop({
      invoke: async (command) => {
        if (command === "tray.new") throw "no tray host is running";
        return command === "menu.new" ? [++rid, `item-${rid}`] : ++rid;
      },
      listen: async () => async () => null,
    });
    const tray = new TrayController(desktop, { connect: () => {}, disconnect: () => {} });
    expect(await tray.start(initialModel(true))).toBe("no tray host is running");
  });
});
