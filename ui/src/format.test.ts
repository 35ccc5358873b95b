import { describe, expect, it } from "vitest";
import { formatBytes, formatDuration, formatLatency, formatLoad, formatSpeed, optionalText, serverBadge } from "./format";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    // 99.96 KB rounds to 100.0: switch to whole numbers instead of four digits.
    [102_359, "100 KB"],
    // Just under a MB must not read "1024 KB".
    [1024 * 1024 - 1, "1.0 MB"],
    [5 * 1024 ** 3, "5.0 GB"],
    [1536 * 1024 ** 4, "1.5 PB"],
    // The largest counter the wire can carry, as JSON.parse sees it.
    [18446744073709551615, "16.0 EB"],
    [-1, "—"],
    [Number.NaN, "—"],
  ])("%d bytes -> %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it("speeds are per second", () => {
    expect(formatSpeed(0)).toBe("0 B/s");
    expect(formatSpeed(2.5 * 1024 * 1024)).toBe("2.5 MB/s");
  });
});

describe("formatDuration", () => {
  it.each([
    [0, "0:00:00"],
    [59, "0:00:59"],
    [61, "0:01:01"],
    [3599, "0:59:59"],
    [3600, "1:00:00"],
    [100 * 3600 + 5, "100:00:05"],
    [12.9, "0:00:12"],
  ])("%d s -> %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("server figures", () => {
  it("999 ms is an unknown latency, not a measurement", () => {
    expect(formatLatency(999)).toBe("Unknown");
    expect(formatLatency(42)).toBe("42 ms");
    expect(formatLatency(0)).toBe("0 ms");
  });

  it("an inactive server reports no load", () => {
    expect(formatLoad(0, false)).toBe("—");
    expect(formatLoad(37, true)).toBe("37%");
  });

  it("badges the statuses that need one, and shows unknown ones in words", () => {
    expect(serverBadge("NOT_AVAILABLE")).toEqual({ label: "Not available", tone: "bad" });
    expect(serverBadge("PLANNED")).toEqual({ label: "Planned", tone: "warn" });
    expect(serverBadge("AVAILABLE")).toBeNull();
    expect(serverBadge("UNDER_MAINTENANCE")).toEqual({ label: "Under maintenance", tone: "neutral" });
  });

  it("keeps an empty text apart from an absent one", () => {
    expect(optionalText(null)).toBe("—");
    expect(optionalText("")).toBe("(empty)");
    expect(optionalText("10.0.0.2")).toBe("10.0.0.2");
  });
});
