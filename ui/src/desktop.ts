// Typed access to the shell's images, menus and tray icons. Each object is held
// by the id the shell handed out; `close()` lets go of it. What the user does
// with a menu or a tray icon comes back as events, handed here to the object's
// own handler.

export interface DesktopBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (event: { payload: unknown }) => void): Promise<() => Promise<unknown>>;
}

type Rid = number;

const rid = (value: unknown): Rid => {
  if (typeof value !== "number") throw new Error("the shell answered without a resource id");
  return value;
};
const ridAndId = (value: unknown): [Rid, string] => {
  if (!Array.isArray(value) || typeof value[0] !== "number" || typeof value[1] !== "string") {
    throw new Error("the shell answered without a resource id");
  }
  return [value[0], value[1]];
};

abstract class Resource {
  constructor(
    protected readonly shell: Desktop,
    readonly rid: Rid,
  ) {}
  close(): Promise<unknown> {
    return this.shell.invoke("resources.close", { rid: this.rid });
  }
}

export class Image extends Resource {
  size = () => this.shell.invoke("image.size", { rid: this.rid }) as Promise<{ width: number; height: number }>;
  rgba = async () => Uint8Array.from((await this.shell.invoke("image.rgba", { rid: this.rid })) as number[]);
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
  text = () => this.shell.invoke("menu.text", { rid: this.rid }) as Promise<string>;
  setText = (text: string) => this.shell.invoke("menu.set_text", { rid: this.rid, text });
  isEnabled = () => this.shell.invoke("menu.is_enabled", { rid: this.rid }) as Promise<boolean>;
  setEnabled = (enabled: boolean) => this.shell.invoke("menu.set_enabled", { rid: this.rid, enabled });
  setAccelerator = (accelerator: Accelerator | null) =>
    this.shell.invoke("menu.set_accelerator", { rid: this.rid, accelerator });
  isChecked = () => this.shell.invoke("menu.is_checked", { rid: this.rid }) as Promise<boolean>;
  setChecked = (checked: boolean) => this.shell.invoke("menu.set_checked", { rid: this.rid, checked });
  setIcon = (icon: Image | null) => this.shell.invoke("menu.set_icon", { rid: this.rid, icon: icon?.rid ?? null });
}

export class Menu extends MenuItem {
  append = (...items: MenuItem[]) => this.shell.invoke("menu.append", { rid: this.rid, items: items.map((i) => i.rid) });
  prepend = (...items: MenuItem[]) =>
    this.shell.invoke("menu.prepend", { rid: this.rid, items: items.map((i) => i.rid) });
  insert = (position: number, ...items: MenuItem[]) =>
    this.shell.invoke("menu.insert", { rid: this.rid, items: items.map((i) => i.rid), position });
  remove = (item: MenuItem) => this.shell.invoke("menu.remove", { rid: this.rid, item: item.rid });
  removeAt = (position: number) => this.shell.invoke("menu.remove_at", { rid: this.rid, position });
  items = () => this.shell.invoke("menu.items", { rid: this.rid }) as Promise<{ rid: Rid; id: string; kind: string }[]>;
  /** Shows the menu over the window, at `at` (physical pixels in the content area) or at the pointer. */
  popup = (at?: { x: number; y: number }) => this.shell.invoke("menu.popup", { rid: this.rid, at: at ?? null });
  setAsAppMenu = () => this.shell.invoke("menu.set_as_app_menu", { rid: this.rid });
  setAsWindowMenu = () => this.shell.invoke("menu.set_as_window_menu", { rid: this.rid });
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
  setIcon = (icon: Image | null) => this.shell.invoke("tray.set_icon", { rid: this.rid, icon: icon?.rid ?? null });
  setMenu = (menu: Menu | null) => this.shell.invoke("tray.set_menu", { rid: this.rid, menu: menu?.rid ?? null });
  setTooltip = (tooltip: string | null) => this.shell.invoke("tray.set_tooltip", { rid: this.rid, tooltip });
  setTitle = (title: string | null) => this.shell.invoke("tray.set_title", { rid: this.rid, title });
  setVisible = (visible: boolean) => this.shell.invoke("tray.set_visible", { rid: this.rid, visible });
  setShowMenuOnLeftClick = (onLeft: boolean) =>
    this.shell.invoke("tray.set_show_menu_on_left_click", { rid: this.rid, onLeft });
}

/** The shell's objects for one page: `desktop.tray.create({...})`, `desktop.menu.create(...)`. */
export class Desktop {
  private readonly menuActions = new Map<string, (id: string) => void>();
  private readonly trayActions = new Map<string, (event: TrayEvent) => void>();
  private listening: Promise<unknown> | null = null;

  constructor(private readonly bridge: DesktopBridge) {}

  invoke(command: string, args: unknown): Promise<unknown> {
    return this.bridge.invoke(command, args);
  }

  // One listener for each kind of event, started with the first object that needs it.
  private listen(): Promise<unknown> {
    this.listening ??= Promise.all([
      this.bridge.listen("shell:menu", ({ payload }) => {
        const id = (payload as { id?: unknown })?.id;
        if (typeof id === "string") this.menuActions.get(id)?.(id);
      }),
      this.bridge.listen("shell:tray", ({ payload }) => {
        const event = payload as TrayEvent;
        if (typeof event?.id === "string") this.trayActions.get(event.id)?.(event);
      }),
    ]);
    return this.listening;
  }

  private async item<T extends MenuItem>(
    make: new (shell: Desktop, rid: Rid, id: string) => T,
    args: Record<string, unknown>,
    action?: (id: string) => void,
  ): Promise<T> {
    if (action) await this.listen();
    const [handle, id] = ridAndId(await this.invoke("menu.new", args));
    if (action) this.menuActions.set(id, action);
    return new make(this, handle, id);
  }

  readonly image = {
    fromRgba: async (rgba: Uint8Array, width: number, height: number) =>
      new Image(this, rid(await this.invoke("image.new", { rgba: Array.from(rgba), width, height }))),
    fromBytes: async (bytes: Uint8Array) =>
      new Image(this, rid(await this.invoke("image.from_bytes", { bytes: Array.from(bytes) }))),
    fromPath: async (path: string) => new Image(this, rid(await this.invoke("image.from_path", { path }))),
  };

  readonly menu = {
    create: (items: MenuItem[] = []) => this.item(Menu, { kind: "Menu", items: items.map((i) => i.rid) }),
    createDefault: async () => {
      const [handle, id] = ridAndId(await this.invoke("menu.create_default", {}));
      return new Menu(this, handle, id);
    },
    submenu: (text: string, items: MenuItem[] = []) =>
      this.item(Menu, { kind: "Submenu", text, items: items.map((i) => i.rid) }),
    item: ({ action, ...options }: ItemOptions) => this.item(MenuItem, { kind: "MenuItem", ...options }, action),
    check: ({ action, ...options }: ItemOptions & { checked?: boolean }) =>
      this.item(MenuItem, { kind: "Check", ...options }, action),
    icon: ({ action, icon, ...options }: ItemOptions & { icon?: Image }) =>
      this.item(MenuItem, { kind: "Icon", icon: icon?.rid, ...options }, action),
    predefined: (item: PredefinedItem, text?: string) => this.item(MenuItem, { kind: "Predefined", item, text }),
  };

  readonly tray = {
    create: async ({ action, icon, menu, ...options }: TrayOptions) => {
      if (action) await this.listen();
      const [handle, id] = ridAndId(
        await this.invoke("tray.new", { ...options, icon: icon?.rid, menu: menu?.rid }),
      );
      if (action) this.trayActions.set(id, action);
      return new TrayIcon(this, handle, id);
    },
    getById: async (id: string) => {
      const found = await this.invoke("tray.get_by_id", { id });
      return found === null ? null : new TrayIcon(this, rid(found), id);
    },
    removeById: (id: string) => {
      this.trayActions.delete(id);
      return this.invoke("tray.remove_by_id", { id });
    },
  };
}
