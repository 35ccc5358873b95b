import { describe, expect, it, vi } from "vitest";
import { CommandError } from "./api";
import { Desktop, type DesktopBridge } from "./desktop";

type Handler = (event: { payload: unknown }) => void;

/** A bridge that answers each command as the table says (a function may refuse
 * by throwing) and lets the test send the page events as the shell would. */
function scriptedBridge(answers: Record<string, unknown | (() => unknown)>) {
  const handlers = new Map<string, Handler>();
  const bridge: DesktopBridge = {
    invoke: async (command) => {
      if (!(command in answers)) throw `Command ${command} not found`;
      const answer = answers[command];
      return typeof answer === "function" ? answer() : answer;
    },
    listen: async (event, handler) => {
      handlers.set(event, handler);
      return async () => handlers.delete(event);
    },
  };
  const emit = (event: string, payload: unknown) => handlers.get(event)?.({ payload });
  return { desktop: new Desktop(bridge), emit };
}

const wellFormed = {
  "image.new": 3,
  "image.size": { width: 32, height: 16 },
  "image.rgba": [0, 128, 255, 7],
  "menu.new": [4, "connect"],
  "menu.items": [{ rid: 4, id: "connect", kind: "MenuItem" }],
  "menu.is_enabled": true,
  "menu.set_text": null,
  "tray.new": [5, "orvane-vpn"],
  "tray.get_by_id": null,
};

describe("the shell's answers", () => {
  it("read into the objects and values they stand for", async () => {
    const { desktop } = scriptedBridge(wellFormed);
    const image = await desktop.image.fromRgba(new Uint8Array(4), 1, 1);
    expect(image.rid).toBe(3);
    expect(await image.size()).toEqual({ width: 32, height: 16 });
    expect(await image.rgba()).toEqual(Uint8Array.from([0, 128, 255, 7]));
    const item = await desktop.menu.item({ text: "Connect" });
    expect([item.rid, item.id]).toEqual([4, "connect"]);
    expect(await item.isEnabled()).toBe(true);
    expect(await item.setText("Connect to Frankfurt")).toBeNull();
    expect(await (await desktop.menu.create([item])).items()).toEqual([{ rid: 4, id: "connect", kind: "MenuItem" }]);
    expect(await desktop.tray.getById("orvane-vpn")).toBeNull();
  });

  it.each([
    ["a resource id that is text", "image.new", "3", "a resource id"],
    ["a negative resource id", "image.new", -1, "a resource id"],
    ["a new item without its id", "menu.new", [4], "a pair"],
    ["a new item whose id is a number", "menu.new", [4, 9], 'a string in "[1]"'],
    ["a size with a text width", "image.size", { width: "32", height: 16 }, 'a non-negative number in "width"'],
    ["pixels beyond a byte", "image.rgba", [0, 256], 'a byte in "[1]"'],
    ["pixels that are not a list", "image.rgba", "AAAA", "a list"],
    ["an item list with a broken entry", "menu.items", [{ rid: 4, id: "connect" }], 'a string in "[0].kind"'],
    ["a flag that is text", "menu.is_enabled", "true", "true or false"],
    ["a found icon that is no resource id", "tray.get_by_id", "5", "a resource id or null"],
    ["a change that answers something", "menu.set_text", false, "null"],
  ])("reject %s, naming the command and what was expected", async (_, command, answer, expected) => {
    const { desktop } = scriptedBridge({ ...wellFormed, [command]: answer });
    const image = () => desktop.image.fromRgba(new Uint8Array(4), 1, 1);
    const calls: Record<string, () => Promise<unknown>> = {
      "image.new": image,
      "image.size": async () => (await image()).size(),
      "image.rgba": async () => (await image()).rgba(),
      "menu.new": () => desktop.menu.item({ text: "Connect" }),
      "menu.items": async () => (await desktop.menu.create()).items(),
      "menu.is_enabled": async () => (await desktop.menu.item({})).isEnabled(),
      "menu.set_text": async () => (await desktop.menu.item({})).setText("Connect"),
      "tray.get_by_id": () => desktop.tray.getById("orvane-vpn"),
    };
    const failure = await calls[command]!().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CommandError);
    expect((failure as CommandError).text).toBe(
      `${command} answered with an unexpected reply (expected ${expected})`,
    );
  });

  it("keep the shell's own text when it refuses", async () => {
    const { desktop } = scriptedBridge({
      "tray.new": () => {
        throw "no tray host is running";
      },
    });
    await expect(desktop.tray.create({ id: "orvane-vpn" })).rejects.toMatchObject({
      command: "tray.new",
      text: "no tray host is running",
    });
  });
});

describe("the shell's events", () => {
  it("reach the object's action when well formed, and are dropped with a warning otherwise", async () => {
    const { desktop, emit } = scriptedBridge(wellFormed);
    const picked = vi.fn();
    const clicked = vi.fn();
    await desktop.menu.item({ id: "connect", action: picked });
    await desktop.tray.create({ id: "orvane-vpn", action: clicked });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    try {
      emit("shell:menu", { id: "connect" });
      emit("shell:menu", { id: 4 });
      const click = { type: "Click", id: "orvane-vpn", position: { x: -3, y: 10 }, button: "Left" };
      emit("shell:tray", click);
      emit("shell:tray", { type: "Click", id: "orvane-vpn" });
      expect(picked.mock.calls).toEqual([["connect"]]);
      expect(clicked.mock.calls).toEqual([[click]]);
      expect(warn.mock.calls.map(([message]) => message)).toEqual([
        'shell:menu came with an unexpected payload (expected a string in "id")',
        'shell:tray came with an unexpected payload (expected an object in "position")',
      ]);
    } finally {
      warn.mockRestore();
    }
  });
});
