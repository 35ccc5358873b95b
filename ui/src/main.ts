import "@fontsource-variable/inter/wght.css";
import "./styles.css";
import { findBridge, OrvaneApi } from "./api";
import { App } from "./app";
import { Desktop, type DesktopBridge } from "./desktop";
import { installTestHook } from "./testhook";
import { followDesktopTheme } from "./theme";
import { TrayController } from "./tray";

const bridge = findBridge(window);
const api = bridge ? new OrvaneApi(bridge) : null;
followDesktopTheme(api);

const mount = document.getElementById("app");
if (mount) {
  const app = new App(api, mount);
  const started = app.start();
  // Only a test build (`vite build --mode test`) carries the drivers' hook: the
  // shipped page must offer its script no handle beyond what a person can do.
  if (import.meta.env.MODE === "test") installTestHook(app, started);
  const listen = (bridge as Partial<DesktopBridge> | null)?.listen;
  if (bridge && typeof listen === "function") {
    const tray = new TrayController(new Desktop(bridge as DesktopBridge), {
      connect: () => void app.connect(),
      disconnect: () => void app.disconnect(),
    });
    // The window works without a tray; a desktop that has none says so in the console.
    void started
      .then(() => tray.start(app.current))
      .then((problem) => {
        if (problem === null) app.observe((model) => tray.update(model));
        else console.warn(`No tray icon: ${problem}`);
      });
  }
}
