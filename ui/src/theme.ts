import type { OrvaneApi } from "./api";

/** Light or dark as the desktop has it. The window's own answer wins; when it
 * cannot be had, the stylesheet's prefers-color-scheme rules stand. Checked
 * again whenever the colour scheme or the window's focus changes, since a
 * desktop theme switch does not always reach the media query. */
export function followDesktopTheme(api: OrvaneApi | null): void {
  const root = document.documentElement;
  const sync = async () => {
    if (api === null) return;
    try {
      root.dataset.theme = await api.windowTheme();
    } catch {
      delete root.dataset.theme;
    }
  };
  window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => void sync());
  window.addEventListener("focus", () => void sync());
  void sync();
}
