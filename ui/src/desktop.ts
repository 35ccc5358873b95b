// Typed access to the shell's images, menus and tray icons. Each object is held
// by the id the shell handed out; `close()` lets go of it. What the user does
// with a menu or a tray icon comes back as events, handed here to the object's
// own handler. Every answer is read with a decoder, as the commands' are.

import { type Bridge, call, errorText } from "./api";
import {
  coordinate,
  count,
  type Decoder,
  flag,
  listOf,
  nothing,
  object,
  optional,
  orNull,
  pair,
  Shape,
  text,
} from "./decode";

export interface DesktopBridge extends Bridge {
  listen(event: string, handler: (event: { payload: unknown }) => void): Promise<() => Promise<unknown>>;
}

type Rid = number;

const rid: Decoder<Rid> = (value) => {
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 0) throw new Shape("a resource id");
  return value;
};
/** A new menu item or tray icon: its resource id and the id events name it by. */
const handle = pair(rid, text);
const byte: Decoder<number> = (value) => {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0 || value > 255) throw new Shape("a byte");
  return value;
};
const pixels = (value: unknown) => Uint8Array.from(listOf(byte)(value));
const imageSize = object<{ width: number; height: number }>({ width: count, height: count });

export interface ItemInfo {
  rid: Rid;
  id: string;
  kind: string;
}
const itemInfo = object<ItemInfo>({ rid, id: text, kind: text });

const menuEvent = object<{ id: string }>({ id: text });
const trayEvent = object<TrayEvent>({
  type: text,
  id: text,
  position: object({ x: coordinate, y: coordinate }),
  button: optional(text),
  buttonState: optional(text),
});

abstract class Resource {
  constructor(
    protected readonly shell: Desktop,
    readonly rid: Rid,
  ) {}
  close(): Promise<null> {
    return this.change("resources.close");
  }
  protected read<T>(command: string, decode: Decoder<T>): Promise<T> {
    return this.shell.call(command, decode, { rid: this.rid });
  }
  /** The shell answers a change with null. */
  protected change(command: string, args: Record<string, unknown> = {}): Promise<null> {
    return this.shell.call(command, nothing, { rid: this.rid, ...args });
  }
}

export class Image extends Resource {
  size = () => this.read("image.size", imageSize);
  rgba = () => this.read("image.rgba", pixels);
}

export type Accelerator = string;

export interface ItemOptions {
  id?: string;
  text?: string;
  enabled?: boolean;
  accelerator?: Accelerator;
  action?: (id: string) => void;
}

export type PredefinedItem =
  | "Separator"
  | "Copy"
  | "Cut"
  | "Paste"
  | "SelectAll"
  | "Undo"
  | "Redo"
  | "ShowAll"
  | "Quit";

export class MenuItem extends Resource {
  constructor(
    shell: Desktop,
    rid: Rid,
    readonly id: string,
  ) {
    super(shell, rid);
  }
  text = () => this.read("menu.text", text);
  setText = (text: string) => this.change("menu.set_text", { text });
  isEnabled = () => this.read("menu.is_enabled", flag);
  setEnabled = (enabled: boolean) => this.change("menu.set_enabled", { enabled });
  setAccelerator = (accelerator: Accelerator | null) => this.change("menu.set_accelerator", { accelerator });
  isChecked = () => this.read("menu.is_checked", flag);
  setChecked = (checked: boolean) => this.change("menu.set_checked", { checked });
  setIcon = (icon: Image | null) => this.change("menu.set_icon", { icon: icon?.rid ?? null });
}

export class Menu extends MenuItem {
  append = (...items: MenuItem[]) => this.change("menu.append", { items: items.map((i) => i.rid) });
  prepend = (...items: MenuItem[]) => this.change("menu.prepend", { items: items.map((i) => i.rid) });
  insert = (position: number, ...items: MenuItem[]) =>
    this.change("menu.insert", { items: items.map((i) => i.rid), position });
  remove = (item: MenuItem) => this.change("menu.remove", { item: item.rid });
  removeAt = (position: number) => this.change("menu.remove_at", { position });
  items = () => this.read("menu.items", listOf(itemInfo));
  /** Shows the menu over the window, at `at` (physical pixels in the content area) or at the pointer. */
  popup = (at?: { x: number; y: number }) => this.change("menu.popup", { at: at ?? null });
  setAsAppMenu = () => this.read("menu.set_as_app_menu", orNull(itemInfo));
  setAsWindowMenu = () => this.read("menu.set_as_window_menu", orNull(itemInfo));
}

export interface TrayOptions {
  id?: string;
  icon?: Image;
  tooltip?: string;
  title?: string;
  menu?: Menu;
  /** Whether a left click opens the menu; when it does not, it shows the app's window. */
  showMenuOnLeftClick?: boolean;
  action?: (event: TrayEvent) => void;
}

export interface TrayEvent {
  type: string;
  id: string;
  position: { x: number; y: number };
  button?: string;
  buttonState?: string;
}

export class TrayIcon extends Resource {
  constructor(
    shell: Desktop,
    rid: Rid,
    readonly id: string,
  ) {
    super(shell, rid);
  }
  setIcon = (icon: Image | null) => this.change("tray.set_icon", { icon: icon?.rid ?? null });
  setMenu = (menu: Menu | null) => this.change("tray.set_menu", { menu: menu?.rid ?? null });
  setTooltip = (tooltip: string | null) => this.change("tray.set_tooltip", { tooltip });
  setTitle = (title: string | null) => this.change("tray.set_title", { title });
  setVisible = (visible: boolean) => this.change("tray.set_visible", { visible });
  setShowMenuOnLeftClick = (onLeft: boolean) => this.change("tray.set_show_menu_on_left_click", { onLeft });
}

/** The shell's objects for one page: `desktop.tray.create({...})`, `desktop.menu.create(...)`. */
export class Desktop {
  private readonly menuActions = new Map<string, (id: string) => void>();
  private readonly trayActions = new Map<string, (event: TrayEvent) => void>();
  private listening: Promise<unknown> | null = null;

  constructor(private readonly bridge: DesktopBridge) {}

  call<T>(command: string, decode: Decoder<T>, args: unknown): Promise<T> {
    return call(this.bridge, command, decode, args);
  }

  // One listener for each kind of event, started with the first object that needs it.
  private listen(): Promise<unknown> {
    this.listening ??= Promise.all([
      this.subscribe("shell:menu", menuEvent, ({ id }) => this.menuActions.get(id)?.(id)),
      this.subscribe("shell:tray", trayEvent, (event) => this.trayActions.get(event.id)?.(event)),
    ]);
    return this.listening;
  }

  /** An event of the wrong shape has no caller to fail: it is dropped, and said so. */
  private subscribe<T>(event: string, decode: Decoder<T>, deliver: (payload: T) => void) {
    return this.bridge.listen(event, ({ payload }) => {
      let decoded: T;
      try {
        decoded = decode(payload);
      } catch (fault) {
        console.warn(`${event} came with an unexpected payload (expected ${errorText(fault)})`);
        return;
      }
      deliver(decoded);
    });
  }

  private async item<T extends MenuItem>(
    make: new (shell: Desktop, rid: Rid, id: string) => T,
    args: Record<string, unknown>,
    action?: (id: string) => void,
  ): Promise<T> {
    if (action) await this.listen();
    const [itemRid, id] = await this.call("menu.new", handle, args);
    if (action) this.menuActions.set(id, action);
    return new make(this, itemRid, id);
  }

  readonly image = {
    fromRgba: async (pixels: Uint8Array, width: number, height: number) =>
      new Image(this, await this.call("image.new", rid, { rgba: Array.from(pixels), width, height })),
    fromBytes: async (bytes: Uint8Array) =>
      new Image(this, await this.call("image.from_bytes", rid, { bytes: Array.from(bytes) })),
    fromPath: async (path: string) => new Image(this, await this.call("image.from_path", rid, { path })),
  };

  readonly menu = {
    create: (items: MenuItem[] = []) => this.item(Menu, { kind: "Menu", items: items.map((i) => i.rid) }),
    createDefault: async () => {
      const [menuRid, id] = await this.call("menu.create_default", handle, {});
      return new Menu(this, menuRid, id);
    },
    submenu: (title: string, items: MenuItem[] = []) =>
      this.item(Menu, { kind: "Submenu", text: title, items: items.map((i) => i.rid) }),
    item: ({ action, ...options }: ItemOptions) => this.item(MenuItem, { kind: "MenuItem", ...options }, action),
    check: ({ action, ...options }: ItemOptions & { checked?: boolean }) =>
      this.item(MenuItem, { kind: "Check", ...options }, action),
    icon: ({ action, icon, ...options }: ItemOptions & { icon?: Image }) =>
      this.item(MenuItem, { kind: "Icon", icon: icon?.rid, ...options }, action),
    predefined: (item: PredefinedItem, title?: string) =>
      this.item(MenuItem, { kind: "Predefined", item, text: title }),
  };

  readonly tray = {
    create: async ({ action, icon, menu, ...options }: TrayOptions) => {
      if (action) await this.listen();
      const [trayRid, id] = await this.call("tray.new", handle, { ...options, icon: icon?.rid, menu: menu?.rid });
      if (action) this.trayActions.set(id, action);
      return new TrayIcon(this, trayRid, id);
    },
    getById: async (id: string) => {
      const found = await this.call("tray.get_by_id", orNull(rid), { id });
      return found === null ? null : new TrayIcon(this, found, id);
    },
    removeById: (id: string) => {
      this.trayActions.delete(id);
      return this.call("tray.remove_by_id", nothing, { id });
    },
  };
}
