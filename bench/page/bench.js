// Measures the native bridge from the page: the first call at start-up, sequential round trips
// and many calls at once, or, when the driver asks for them, large answers. It reports to the bench driver, when one is listening, and shows the
// figures in the page.
"use strict";

(() => {
  const kCommand = "get_connection_status";
  const kWarmUp = 200;
  const kSequential = 2000;
  const kConcurrent = 2000;
  // Four texts of 4 MiB in the status make each of its answers 16 MiB.
  const kLargeField = 4 * 1024 * 1024;

  // The application's bridge when the page runs in it, else the bare web view's message handler.
  const invoke = window.orvane
    ? window.orvane.invoke
    : (command, args) =>
        window.webkit.messageHandlers.bare.postMessage({ command, args: args ?? {} });

  const driver = typeof window.benchDriver === "string" ? window.benchDriver : null;
  const largeCalls = typeof window.benchLargeCalls === "number" ? window.benchLargeCalls : 0;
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

  const median = (values) => quantile(values, 0.5);
  const quantile = (values, q) => {
    const sorted = Float64Array.from(values).sort();
    return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  };

  // performance.now() moves in whole ticks (1 ms here), far coarser than one round trip. A
  // stretch is timed from one tick to the first tick after it ends, less the part of that tick
  // spent spinning to reach it. Spins convert to time at the rate of the whole ticks spun just
  // before, since the JIT and the load on the machine change that rate as the run goes on.
  let tickAt = 0;
  let tickLength = 1;
  const wholeTicks = new Float64Array(15);
  let nextWholeTick = 0;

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

  const calibrate = () => {
    const lengths = [];
    spinToTick();
    for (let i = 0; i < wholeTicks.length; i++) {
      const from = tickAt;
      wholeTicks[i] = spinToTick();
      lengths.push(tickAt - from);
    }
    tickLength = median(lengths);
  };

  // Returns when a stretch that started on a tick ended, and leaves `tickAt` on the tick after
  // the whole tick it spins, where the next stretch can start.
  const endOfStretch = () => {
    const spins = spinToTick();
    const tick = tickAt;
    wholeTicks[nextWholeTick++ % wholeTicks.length] = spinToTick();
    return tick - Math.min(spins / median(wholeTicks), 1) * tickLength;
  };

  // Each awaited call timed on its own.
  const timedCalls = async (count) => {
    const times = new Float64Array(count);
    spinToTick();
    for (let i = 0; i < count; i++) {
      const start = tickAt;
      await call();
      times[i] = Math.max(0, endOfStretch() - start);
    }
    return times;
  };

  // Awaited calls one after another with nothing in between; only the total is timed.
  const backToBack = async (count) => {
    spinToTick();
    const start = tickAt;
    for (let i = 0; i < count; i++) await call();
    return endOfStretch() - start;
  };

  const atOnce = async (count) => {
    spinToTick();
    const start = tickAt;
    const replies = await Promise.all(Array.from({ length: count }, () => invoke(kCommand)));
    const total = endOfStretch() - start;
    replies.forEach(checked);
    return total;
  };

  // When the page was first painted, on the clock of Date.now(); null where the web view does not
  // tell.
  const firstPaintAt = () => {
    const paints = performance.getEntriesByType("paint");
    if (paints.length === 0) return null;
    return performance.timeOrigin + Math.min(...paints.map((entry) => entry.startTime));
  };

  const large = async () => {
    const reply = await invoke(kCommand);
    if (reply === null || typeof reply !== "object" || reply.serverName?.length !== kLargeField) {
      throw new Error("unexpected large answer");
    }
  };

  const runLarge = async () => {
    const text = (letter) => letter.repeat(kLargeField);
    await invoke("connect_tunnel", {
      serverId: text("a"),
      serverName: text("b"),
      serverCity: text("c"),
      countryCode: text("d"),
    });
    let start = performance.now();
    await large();
    const oneMs = performance.now() - start;
    start = performance.now();
    for (let i = 0; i < largeCalls; i++) await large();
    const inARowMs = performance.now() - start;
    return { largeOneMs: oneMs, largeInARowMs: inARowMs };
  };

  const show = (text) => {
    document.getElementById("out").textContent = text;
  };

  const run = async () => {
    await call();
    const firstAnswerAt = Date.now();
    // The driver answers once it has taken its after-load measurements.
    await report("ready", { firstAnswerAt, scriptsRunAt: window.benchScriptsRunAt });
    if (largeCalls > 0) {
      const results = await runLarge();
      show(JSON.stringify(results, null, 2));
      await report("large", results);
      return;
    }

    calibrate();
    await timedCalls(kWarmUp);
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
      spinsPerTick: median(wholeTicks),
      firstPaintAt: firstPaintAt(),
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
