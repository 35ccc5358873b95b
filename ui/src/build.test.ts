import { build, type Rolldown } from "vite";
import { describe, expect, it } from "vitest";

/** The page's scripts as `vite build` makes them in the given mode, kept in memory. */
async function builtScripts(mode: "production" | "test"): Promise<string> {
  const root = new URL("..", import.meta.url).pathname;
  const result = await build({ root, mode, logLevel: "silent", build: { write: false } });
  const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
  return outputs
    .flatMap((output) => output.output)
    .flatMap((file) => (file.type === "chunk" ? [file.code] : []))
    .join("\n");
}

describe("the page build", () => {
  it("leaves the drivers' hook out of the shipped page and puts it in the test build", async () => {
    const [shipped, testBuild] = await Promise.all([builtScripts("production"), builtScripts("test")]);
    // Booleans, so that a failure does not print the whole bundle.
    expect(testBuild.includes("__orvaneTest"), "the test build has the hook").toBe(true);
    // Neither the hook nor any of its code, such as its snapshot of the page.
    for (const trace of ["__orvaneTest", "topBarState"]) {
      expect(shipped.includes(trace), `the shipped page contains ${trace}`).toBe(false);
    }
  }, 30_000);
});
