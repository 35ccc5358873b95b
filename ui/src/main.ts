import "@fontsource-variable/inter/wght.css";
import "./styles.css";
import { findBridge, OrvaneApi } from "./api";
import { App } from "./app";
import { installTestHook } from "./testhook";
import { followDesktopTheme } from "./theme";

const bridge = findBridge(window);
const api = bridge ? new OrvaneApi(bridge) : null;
followDesktopTheme(api);

const mount = document.getElementById("app");
if (mount) {
  const app = new App(api, mount);
  installTestHook(app, app.start());
}
