// Measures the native bridge from the page: the first call at start-up, sequential round trips
// and many calls at once. It reports to the bench driver, when one is listening, and shows the
// figures in the page.
"use strict";

(() => {
  const kCommand = "get_connection_status";
  const kWarmUp = 200;
  const kSequential = 2000;
  const kConcurrent = 2000;
  const kCalibrationTicks = 40;

  // The application's bridge when the page runs in it, else the bare web view's message handler.
  const invoke = window.orvane
    ? window.orvane.invoke
    : (command, args) =>
        window.webkit.messageHandlers.bare.postMessage({ command, args: args ?? {} });

  const driver = typeof window.benchDriver === "string" ? window.benchDriver : null;
  const report = async (what, body) => {
    if (!driver) return;
    const response = await fetch(driver + "/" + what, {
      method: "POST",
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error("the driver refused " + what + ": " + response.status);
  };

  // Every answer is checked, so that a bridge which answers fast but wrongly cannot win.
  const checked = (reply) => {
    if (reply === null || typeof reply !== "object" || reply.state !== "disconnected") {
      throw new Error("unexpected answer: " + JSON.stringify(reply));
    }
  };
  const call = async () => checked(await invoke(kCommand));

  // performance.now() moves in whole ticks (1 ms here), far coarser than one round trip. A call is
  // timed from one tick to the first tick after it ends, less the time spent spinning to reach
  // that tick, which the calibration converts from spins.
  let tickAt = 0;
  let spinsPerTick = 1;
  let tickLength = 1;
  const spinToTick = () => {
    const from = performance.now();
    let at = from;
    let spins = 0;
    while (at === from) {
      at = performance.now();
      spins++;
    }
    tickAt = at;
    return spins;
  };
  const spun = (spins) => Math.min(spins / spinsPerTick, 1) * tickLength;

  const median = (values) => quantile(values, 0.5);
  const quantile = (values, q) => {
    const sorted = Float64Array.from(values).sort();
    return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  };

  const calibrate = () => {
    const spins = [];
    const lengths = [];
    spinToTick();
    for (let i = 0; i < kCalibrationTicks; i++) {
      const from = tickAt;
      spins.push(spinToTick());
      lengths.push(tickAt - from);
    }
    spinsPerTick = median(spins);
    tickLength = median(lengths);
  };

  // Each awaited call timed on its own; the spin after one call is the start of the next.
  const timedCalls = async (count) => {
    const times = new Float64Array(count);
    spinToTick();
    let start = tickAt;
    for (let i = 0; i < count; i++) {
      await call();
      const spins = spinToTick();
      times[i] = tickAt - start - spun(spins);
      start = tickAt;
    }
    return times;
  };

  // Awaited calls one after another with nothing in between; only the total is timed.
  const backToBack = async (count) => {
    spinToTick();
    const start = tickAt;
    for (let i = 0; i < count; i++) await call();
    const spins = spinToTick();
    return tickAt - start - spun(spins);
  };

  const atOnce = async (count) => {
    spinToTick();
    const start = tickAt;
    const replies = await Promise.all(Array.from({ length: count }, () => invoke(kCommand)));
    const spins = spinToTick();
    const total = tickAt - start - spun(spins);
    replies.forEach(checked);
    return total;
  };

  const show = (text) => {
    document.getElementById("out").textContent = text;
  };

  const run = async () => {
    await call();
    const firstAnswerAt = Date.now();
    // The driver answers once it has taken its after-load measurements.
    await report("ready", { firstAnswerAt });

    await timedCalls(kWarmUp);
    calibrate();
    const times = await timedCalls(kSequential);
    const backToBackTotal = await backToBack(kSequential);
    await atOnce(kWarmUp);
    const concurrentTotal = await atOnce(kConcurrent);

    const results = {
      sequentialMedianMs: median(times),
      sequentialP99Ms: quantile(times, 0.99),
      sequentialMeanMs: times.reduce((sum, time) => sum + time, 0) / times.length,
      backToBackMeanMs: backToBackTotal / kSequential,
      concurrentTotalMs: concurrentTotal,
      tickLengthMs: tickLength,
      spinsPerTick,
    };
    show(JSON.stringify(results, null, 2));
    await report("results", results);
  };

  run().catch((fault) => {
    const message = String(fault && fault.stack ? fault + "\n" + fault.stack : fault);
    show("failed: " + message);
    report("failed", { message }).catch(() => {});
  });
})();
