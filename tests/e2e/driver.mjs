// A page in the app that runs scripts the test sends, so a test can act through the real page
// step by step: `page.run(script)` resolves with what the script returned and rejects with what
// it threw.
import assert from "node:assert/strict";

import { startServer } from "./page_server.mjs";

export async function startDrivenPages(extraRoutes = {}) {
  const steps = [];
  let nextId = 1;
  const server = await startServer({
    port: 1420,
    routes: {
      "/index.html": "driver.html",
      "/step.json": () => ["application/json", JSON.stringify(steps.shift() ?? null)],
      ...extraRoutes,
    },
  });
  const page = {
    ready: () => server.reports.next("driver-ready"),
    async run(script, timeoutMs = 20000) {
      const id = nextId++;
      steps.push({ id, script });
      const outcome = await server.reports.next(`step-${id}`, timeoutMs);
      if (!outcome.ok) throw new PageError(outcome.error);
      return outcome.value;
    },
    // Hands out a script that leaves the page, whose report may never come: a navigation that
    // commits before the report is posted cancels the post.
    leave(script) {
      steps.push({ id: nextId++, script });
    },
    // The same as run, answering { ok, value } or { ok: false, error } instead of throwing.
    async settle(script) {
      try {
        return { ok: true, value: await page.run(script) };
      } catch (error) {
        if (error instanceof PageError) return { ok: false, error: error.message };
        throw error;
      }
    },
    invoke: (command, args) =>
      page.settle(`return await orvane.invoke(${JSON.stringify(command)}, ${JSON.stringify(args ?? {})});`),
    // The value of a call that must succeed.
    async read(command, args) {
      const answer = await page.invoke(command, args);
      assert.ok(answer.ok, `${command}: ${answer.error}`);
      return answer.value;
    },
  };
  return { server, page };
}

export class PageError extends Error {}
