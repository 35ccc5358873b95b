import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Poller } from "./poller";

describe("Poller", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("ticks once a second only while enabled", async () => {
    const tick = vi.fn(async () => {});
    const poller = new Poller(tick, 1000);
    await vi.advanceTimersByTimeAsync(3000);
    expect(tick).not.toHaveBeenCalled();

    poller.set(true);
    poller.set(true); // a repeated enable must not start a second loop
    await vi.advanceTimersByTimeAsync(3000);
    expect(tick).toHaveBeenCalledTimes(3);

    poller.set(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(tick).toHaveBeenCalledTimes(3);

    poller.set(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(tick).toHaveBeenCalledTimes(4);
  });

  it("waits for a slow tick instead of piling calls up", async () => {
    let finish = () => {};
    const tick = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const poller = new Poller(tick, 1000);
    poller.set(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(tick).toHaveBeenCalledTimes(1);

    finish();
    await vi.advanceTimersByTimeAsync(1000);
    expect(tick).toHaveBeenCalledTimes(2);
  });

  it("keeps going after a failed tick, and stops for good when disabled mid-tick", async () => {
    let fail = true;
    const tick = vi.fn(async () => {
      if (fail) throw new Error("bridge hiccup");
    });
    const poller = new Poller(tick, 1000);
    poller.set(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(tick).toHaveBeenCalledTimes(2);

    fail = false;
    let finish = () => {};
    tick.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    await vi.advanceTimersByTimeAsync(1000);
    poller.set(false);
    finish();
    await vi.advanceTimersByTimeAsync(5000);
    expect(tick).toHaveBeenCalledTimes(3);
  });
});
