// Added to the real page by bench/soak, after the page's own script. This build's tunnel refuses
// every connection, so the page's own poller, which runs only while a tunnel is up, never starts:
// this script does what that poller does, and now and then acts through the page's controls as a
// person would. It reports its counts to the soak over loopback.
const driver = window.soakDriver;
const counts = { polls: 0, calls: 0, failures: 0, actions: 0, lastError: null, afterSave: null };

const report = (what, body) =>
  fetch(`${driver}/${what}`, { method: "POST", body: JSON.stringify(body) }).catch(() => {});

// The poller's tick: both counters' calls at once, the next a second after the last settled.
async function poll() {
  const answers = await Promise.allSettled([
    orvane.invoke("get_connection_statistics"),
    orvane.invoke("get_connection_status"),
  ]);
  counts.polls += 1;
  for (const answer of answers) {
    counts.calls += 1;
    if (answer.status === "rejected") {
      counts.failures += 1;
      counts.lastError = String(answer.reason);
    }
  }
  setTimeout(() => void poll(), 1000);
}

const control = (id) => document.querySelector(`[data-testid="${id}"]`);
const settle = () => new Promise((resolve) => setTimeout(resolve, 2000));

// One round of a person's use: pick a server, connect (refused here, which the status, the pill
// and the tray show), disconnect, and every fifth round save a session token and forget it.
async function act(round) {
  const servers = [...document.querySelectorAll('[data-testid^="server-"][data-server-id]')];
  if (servers.length > 0) servers[round % servers.length].click();
  control("connect-button")?.click();
  await settle();
  control("disconnect-button")?.click();
  await settle();
  if (round % 5 === 0) {
    const input = control("session-input");
    if (input) {
      input.value = `soak-token-${round}`;
      control("session-save")?.click();
      await settle();
      counts.afterSave = control("session-summary")?.textContent ?? null;
      control("session-forget")?.click();
      await settle();
    }
  }
  counts.actions += 1;
}

async function rounds() {
  for (let round = 0; ; round += 1) {
    await act(round);
    await new Promise((resolve) => setTimeout(resolve, 30000));
  }
}

setInterval(() => {
  const state = control("topbar-state")?.textContent ?? null;
  const session = control("session-summary")?.textContent ?? null;
  void report("progress", { ...counts, state, session });
}, 10000);
// The soak can leave either part out, to tell which one memory follows.
const parts = window.soakParts ?? "both";
if (parts !== "rounds") void poll();
if (parts !== "polls") void rounds();
