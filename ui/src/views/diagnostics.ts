import type { SystemDiagnostics } from "../api";
import { card, h, setFlag, setText } from "../dom";
import type { Model } from "../state";

const rows: { key: keyof SystemDiagnostics; label: string }[] = [
  { key: "os", label: "Operating system" },
  { key: "arch", label: "Architecture" },
  { key: "app_version", label: "Client version" },
  { key: "wireguard_driver", label: "WireGuard driver" },
  { key: "network_extension_status", label: "Network extension" },
];

/** The five platform values, verbatim. */
export function createDiagnostics(actions: { retry(): void }) {
  const { root, body } = card("Diagnostics", "diagnostics");
  const values = new Map<string, HTMLElement>();
  const grid = h("dl", { class: "facts facts-stacked" });
  for (const row of rows) {
    const value = h("dd", { "data-field": `diagnostics.${row.key}`, text: "…" });
    values.set(row.key, value);
    grid.append(h("div", { class: `fact fact-${row.key}` }, h("dt", { text: row.label }), value));
  }
  const errorText = h("span");
  const error = h(
    "div",
    { class: "inline-error", role: "alert", "data-testid": "diagnostics-error", hidden: true },
    errorText,
    h("button", { class: "button small", type: "button", text: "Retry", onclick: () => actions.retry() }),
  );
  body.append(grid, error);

  function update(model: Model): void {
    const diagnostics = model.diagnostics;
    for (const row of rows) {
      const value = values.get(row.key);
      if (value) setText(value, diagnostics.kind === "ready" ? diagnostics.value[row.key] : diagnostics.kind === "failed" ? "—" : "…");
    }
    setFlag(error, "hidden", diagnostics.kind !== "failed");
    setText(errorText, diagnostics.kind === "failed" ? diagnostics.error : "");
  }

  return { root, update };
}
