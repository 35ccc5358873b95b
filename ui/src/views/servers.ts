import type { VpnServer } from "../api";
import { card, h, setFlag, setText } from "../dom";
import { flag } from "../flags";
import { formatLatency, formatLoad, serverBadge, unknownLatencyMs } from "../format";
import type { Model } from "../state";

const placeholderRows = 4;

/** The catalogue as a radio group: arrow keys move the selection, as with
 * any native radio set. Items are built once per list and then only updated,
 * so focus and scroll survive every refresh. */
export function createServerList(actions: { select(id: string): void; retry(): void }) {
  const count = h("span", { class: "card-meta", "data-testid": "server-count" });
  const { root, body } = card("Servers", "servers", count);
  const list = h("div", { class: "server-list", role: "radiogroup", "aria-labelledby": "servers-title" });
  const error = h("div", { class: "inline-error", role: "alert", "data-testid": "servers-error", hidden: true });
  const errorText = h("span");
  error.append(errorText, h("button", { class: "button small", type: "button", text: "Retry", onclick: () => actions.retry() }));
  body.append(list, error);

  let shownIds: string | null = null;
  const radios = new Map<string, HTMLInputElement>();

  function showPlaceholders(): void {
    shownIds = null;
    radios.clear();
    list.replaceChildren(
      ...Array.from({ length: placeholderRows }, () =>
        h("div", { class: "server server-placeholder", "aria-hidden": "true" }, h("span", { class: "flag shimmer" }), h("span", { class: "lines shimmer" })),
      ),
    );
  }

  function item(server: VpnServer): HTMLElement {
    const radio = h("input", {
      type: "radio",
      name: "server",
      value: server.id,
      class: "server-radio",
      onchange: () => actions.select(server.id),
    });
    radios.set(server.id, radio);
    const badge = serverBadge(server.status);
    const latency = formatLatency(server.latencyMs);
    const load = formatLoad(server.currentLoad, server.isActive);
    return h(
      "label",
      {
        class: "server",
        title: `${server.city}, ${server.countryName} · ${server.region}`,
        "data-testid": `server-${server.id}`,
        "data-server-id": server.id,
      },
      radio,
      flag(server.countryCode),
      h(
        "span",
        { class: "server-text" },
        h(
          "span",
          { class: "server-line" },
          h(
            "span",
            { class: "server-name" },
            h("span", { class: "server-city", text: server.city }),
            h("span", { class: "server-country", text: server.countryName }),
          ),
          badge ? h("span", { class: "badge", "data-tone": badge.tone, text: badge.label }) : null,
        ),
        h(
          "span",
          { class: "server-line server-detail" },
          h("span", { class: "server-region", text: server.region }),
          h(
            "span",
            { class: "server-metrics" },
            h("span", {
              class: server.latencyMs === unknownLatencyMs ? "metric unknown" : "metric",
              title: server.latencyMs === unknownLatencyMs ? "Latency has not been measured" : "Latency",
              text: latency === "Unknown" ? "Latency unknown" : latency,
            }),
            h("span", {
              class: server.isActive ? "metric" : "metric unknown",
              title: server.isActive ? "Current load" : "No load is reported while the server is inactive",
              text: `Load ${load}`,
            }),
          ),
        ),
        server.note === null ? null : h("span", { class: "server-note", title: server.note, text: server.note }),
      ),
    );
  }

  function update(model: Model): void {
    const servers = model.servers;
    setFlag(error, "hidden", servers.kind !== "failed");
    setFlag(list, "hidden", servers.kind === "failed");
    if (servers.kind === "failed") setText(errorText, servers.error);
    if (servers.kind !== "ready") {
      setText(count, "");
      if (shownIds !== null) showPlaceholders();
      return;
    }
    const ids = servers.value.map((server) => server.id).join("\n");
    if (ids !== shownIds) {
      radios.clear();
      list.replaceChildren(...servers.value.map(item));
      if (servers.value.length === 0) list.append(h("p", { class: "empty", text: "No servers are offered." }));
      shownIds = ids;
    }
    setText(count, servers.value.length === 1 ? "1 location" : `${servers.value.length} locations`);
    for (const [id, radio] of radios) {
      const selected = id === model.selectedId;
      if (radio.checked !== selected) radio.checked = selected;
      radio.closest(".server")?.classList.toggle("selected", selected);
    }
  }

  showPlaceholders();
  return { root, update };
}
