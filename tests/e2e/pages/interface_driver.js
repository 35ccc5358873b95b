// Loaded after the real interface by the end-to-end test. It acts on nothing: it reports what the
// page shows (through the page's own test hook) and where its controls are, after every change,
// so the test can click and type with xdotool and check the outcome.
const hook = () => window.__orvaneTest;

const controls = [
  "server-f0000000-0000-0000-0000-000000000002",
  "connect-button",
  "disconnect-button",
  "session-input",
  "session-reveal",
  "session-forget",
];

function centres() {
  const found = {};
  for (const id of controls) {
    const element = document.querySelector(`[data-testid="${id}"]`);
    if (!element) continue;
    const box = element.getBoundingClientRect();
    found[id] = { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }
  return found;
}

// Every card must lie inside the viewport horizontally: nothing cut off or pushed sideways.
function layout() {
  const width = window.innerWidth;
  const cards = [...document.querySelectorAll(".card")].map((card) => card.getBoundingClientRect());
  return {
    width,
    height: window.innerHeight,
    scrollsSideways: document.documentElement.scrollWidth > width,
    cardsInside: cards.every((box) => box.left >= 0 && box.right <= width),
  };
}

// Each report waits for the change to reach a rendered frame, so what it says is on screen.
const painted = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));

let timer = null;
async function report() {
  await painted();
  timer = null;
  const body = JSON.stringify({ snapshot: hook().snapshot(), controls: centres(), layout: layout() });
  fetch("/report/snapshot", { method: "POST", body }).catch(() => {});
}

function schedule() {
  if (timer === null) timer = setTimeout(() => void report(), 60);
}

(async () => {
  while (!hook()) await new Promise((resolve) => setTimeout(resolve, 20));
  await hook().ready;
  new MutationObserver(schedule).observe(document.body, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
  });
  window.addEventListener("resize", schedule);
  void report();
})();
