import { card, h, setAttr, setFlag, setText } from "../dom";
import { stateTone } from "../format";
import { statusRows, type Model } from "../state";

/** The stored tunnel status as the native side reports it, field by field. */
export function createStatus(actions: { refresh(): void }) {
  const { root, body } = card("Status", "status");
  const values = new Map<string, HTMLElement>();
  const grid = h("dl", { class: "facts facts-rows" });
  for (const row of statusRows(null)) {
    const value = h("dd", { "data-field": `status.${row.key}` });
    values.set(row.key, value);
    grid.append(h("div", { class: `fact fact-${row.key}` }, h("dt", { text: row.label }), value));
  }
  const errorText = h("span");
  const error = h(
    "div",
    { class: "inline-error", role: "alert", "data-testid": "status-error", hidden: true },
    errorText,
    h("button", { class: "button small", type: "button", text: "Retry", onclick: () => actions.refresh() }),
  );
  body.append(grid, error);

  function update(model: Model): void {
    const status = model.status.value;
    for (const row of statusRows(status)) {
      const value = values.get(row.key);
      if (value) setText(value, row.value);
    }
    const state = values.get("state");
    if (state) setAttr(state, "data-tone", status ? stateTone(status.state) : null);
    setFlag(error, "hidden", model.status.error === null);
    setText(errorText, model.status.error ?? "");
  }

  return { root, update };
}
