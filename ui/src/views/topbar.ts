import { h, setAttr, setText } from "../dom";
import { stateLabel, stateTone } from "../format";
import type { Model } from "../state";
import { logo } from "./logo";

/** The window has no system frame, so this bar stands in for a title bar. It
 * offers only what the page may do: maximise and restore, by double click. */
export function createTopBar(onToggleMaximize: () => void) {
  const version = h("span", { class: "version", "data-testid": "app-version", text: "" });
  const pillText = h("span", { "data-testid": "topbar-state" });
  const pill = h("span", { class: "pill", role: "status", "aria-live": "polite" }, h("span", { class: "dot" }), pillText);
  const notice = h("span", { class: "topbar-notice", role: "alert" });
  const root = h(
    "header",
    {
      class: "topbar",
      title: "Double-click to maximise or restore",
      ondblclick: (event: Event) => {
        if (!(event.target as Element).closest("button, input, a, select, textarea")) onToggleMaximize();
      },
    },
    h("div", { class: "brand" }, logo(), h("span", { class: "brand-name", text: "Orvane VPN" }), version),
    notice,
    pill,
  );

  function update(model: Model): void {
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
    setText(notice, model.windowNotice ?? "");
  }

  return { root, update };
}
