import { h, setAttr, setText } from "../dom";
import { stateLabel, stateTone } from "../format";
import type { Model } from "../state";
import { svgNode } from "../svg";
import { logo } from "./logo";

type Control = "minimize" | "maximize" | "close";

const icons: Record<Control | "restore", string> = {
  minimize: "M3 8.5h10",
  maximize: "M3.5 3.5h9v9h-9z",
  restore: "M5.5 5.5h7v7h-7z M3.5 10.5v-7h7",
  close: "M4 4l8 8M12 4l-8 8",
};

function icon(path: string): SVGElement {
  const svg = svgNode("svg", { viewBox: "0 0 16 16", class: "window-icon", "aria-hidden": "true" });
  svg.append(svgNode("path", { d: path }));
  return svg;
}

/** The window has no system frame, so this bar stands in for a title bar: the
 * shell moves the window when a person drags it and maximises or restores it
 * on a double click, and its buttons minimise, maximise and close the window.
 * The page only marks them; only a person's own clicks and key presses act. */
export function createTopBar() {
  const version = h("span", { class: "version", "data-testid": "app-version", text: "" });
  const pillText = h("span", { "data-testid": "topbar-state" });
  const pill = h("span", { class: "pill", role: "status", "aria-live": "polite" }, h("span", { class: "dot" }), pillText);
  const control = (kind: Control, label: string) =>
    h(
      "button",
      {
        type: "button",
        class: `window-control window-${kind}`,
        "data-orvane-window-control": kind,
        "data-testid": `window-${kind}`,
        "data-state": kind === "maximize" ? "normal" : undefined,
        "aria-label": label,
        title: label,
      },
      icon(icons[kind]),
    );
  const minimize = control("minimize", "Minimise");
  const maximize = control("maximize", "Maximise");
  const close = control("close", "Close");
  const root = h(
    "header",
    { class: "topbar", "data-orvane-drag-region": "", "data-testid": "topbar" },
    h("div", { class: "brand" }, logo(), h("span", { class: "brand-name", text: "Orvane VPN" }), version),
    h("span", { class: "topbar-gap" }),
    pill,
    h("div", { class: "window-controls" }, minimize, maximize, close),
  );

  function update(model: Model): void {
    const shown = model.maximized ? "maximized" : "normal";
    if (maximize.getAttribute("data-state") !== shown) {
      const label = model.maximized ? "Restore" : "Maximise";
      maximize.setAttribute("data-state", shown);
      maximize.setAttribute("aria-label", label);
      maximize.setAttribute("title", label);
      maximize.replaceChildren(icon(icons[model.maximized ? "restore" : "maximize"]));
    }
    if (!model.bridge) {
      setText(version, "");
      setText(pillText, "Not running in the app");
      setAttr(pill, "data-tone", "neutral");
      return;
    }
    const v = model.version;
    setText(version, v.kind === "ready" ? `v${v.value}` : "");
    setAttr(version, "title", v.kind === "failed" ? `Version unavailable: ${v.error}` : null);
    const state = model.status.value?.state;
    setText(pillText, state ? stateLabel(state) : "Checking…");
    setAttr(pill, "data-tone", state ? stateTone(state) : "busy");
  }

  return { root, update };
}
