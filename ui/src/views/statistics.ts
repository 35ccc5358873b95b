import type { ConnectionStatistics } from "../api";
import { h, setFlag, setText } from "../dom";
import { formatBytes, formatDuration, formatSpeed } from "../format";
import type { Model } from "../state";

const tiles: { key: string; label: string; show(stats: ConnectionStatistics): string }[] = [
  { key: "download", label: "Download", show: (s) => formatSpeed(s.currentDownloadSpeedBps) },
  { key: "upload", label: "Upload", show: (s) => formatSpeed(s.currentUploadSpeedBps) },
  { key: "received", label: "Received", show: (s) => formatBytes(s.bytesReceived) },
  { key: "sent", label: "Sent", show: (s) => formatBytes(s.bytesSent) },
  { key: "duration", label: "Duration", show: (s) => formatDuration(s.durationSeconds) },
];

/** Traffic counters, shown under the connection controls. The caption says
 * whether they are followed live, which happens only while a tunnel is up or
 * coming up. */
export function createStatistics(polling: () => boolean) {
  const caption = h("span", { class: "card-meta", "data-testid": "stats-caption" });
  const heading = h("h3", { class: "strip-title", id: "stats-title" }, "Statistics", caption);
  const body = h("div", { class: "strip-body" });
  const root = h("section", { class: "strip", "aria-labelledby": "stats-title", "data-testid": "stats" }, heading, body);
  const values = new Map<string, HTMLElement>();
  const grid = h("div", { class: "tiles" });
  for (const tile of tiles) {
    const value = h("span", { class: "tile-value", "data-field": `stats.${tile.key}`, text: "…" });
    values.set(tile.key, value);
    grid.append(h("div", { class: "tile" }, h("span", { class: "tile-label", text: tile.label }), value));
  }
  const error = h("p", { class: "inline-error", role: "alert", "data-testid": "stats-error", hidden: true });
  body.append(grid, error);

  function update(model: Model): void {
    const stats = model.stats.value;
    for (const tile of tiles) {
      const value = values.get(tile.key);
      if (value) setText(value, stats ? tile.show(stats) : "…");
    }
    setText(caption, polling() ? "Live" : "Updates while connected");
    caption.classList.toggle("live", polling());
    setFlag(error, "hidden", model.stats.error === null);
    setText(error, model.stats.error ?? "");
  }

  return { root, update };
}
