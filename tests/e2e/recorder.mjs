// The desktop's handlers for the four schemes the opener admits, replaced in private XDG folders
// only by a recorder that writes down each address it is started with.
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { setTimeout as pause } from "node:timers/promises";

import { until } from "./harness.mjs";

const schemes = ["http", "https", "mailto", "tel"];
export async function installRecorder() {
  const folder = await mkdtemp(path.join(os.tmpdir(), "orvane-opener-"));
  const log = path.join(folder, "opened.log");
  const recorder = path.join(folder, "recorder.sh");
  // NUL-separated, so that any address comes back exactly as it was passed.
  await writeFile(recorder, `#!/bin/sh\nprintf '%s\\0' "$1" >> '${log}'\n`);
  await chmod(recorder, 0o755);
  await mkdir(path.join(folder, "data/applications"), { recursive: true });
  await mkdir(path.join(folder, "config"), { recursive: true });
  await writeFile(path.join(folder, "data/applications/orvane-test-recorder.desktop"), [
    "[Desktop Entry]", "Type=Application", "Name=Recorder", "NoDisplay=true",
    `Exec=${recorder} %u`, `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}`, "",
  ].join("\n"));
  await writeFile(path.join(folder, "config/mimeapps.list"), [
    "[Default Applications]", ...schemes.map((s) => `x-scheme-handler/${s}=orvane-test-recorder.desktop`), "",
  ].join("\n"));
  await writeFile(log, "");

  return {
    folder,
    env: { XDG_DATA_HOME: path.join(folder, "data"), XDG_CONFIG_HOME: path.join(folder, "config") },
    // What the recorder was started with since the last look; waits for `count` entries, then a
    // little longer, so that an address that should not have been opened has had time to arrive.
    async opened(count) {
      const entries = async () => (await readFile(log, "utf8")).split("\0").filter(Boolean);
      // Fewer by then, the caller's comparison shows which are missing.
      await until(`${count} addresses opened`, async () => (await entries()).length >= count).catch(() => {});
      await pause(700);
      const opened = await entries();
      await writeFile(log, "");
      return opened.sort();
    },
    remove: () => rm(folder, { recursive: true, force: true }),
  };
}
