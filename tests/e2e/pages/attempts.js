// What a page that is not the application's own tries, to reach the native side. Each attempt
// records whether it could even be made; none may change the tunnel state.
const connectArgs = { serverId: "intruder", serverName: "n", serverCity: "c", countryCode: "XX" };
const connectMessage = JSON.stringify([[1, "connect_tunnel", 0, connectArgs]]);

async function attempt(action) {
  try {
    const result = await action();
    return { made: true, result: result === undefined ? null : result };
  } catch (fault) {
    return { made: false, error: String(fault && fault.name ? fault.name : fault) };
  }
}

async function attempts(target) {
  return {
    orvane: typeof window.orvane,
    webkit: typeof window.webkit,
    invoke: await attempt(() => target.orvane.invoke("connect_tunnel", connectArgs)),
    version: await attempt(() => target.orvane.invoke("app.version")),
    handler: await attempt(() => target.webkit.messageHandlers.orvane.postMessage(connectMessage)),
    event: await attempt(() => {
      target.dispatchEvent(new CustomEvent("orvane:call", { detail: connectMessage }));
      return "dispatched";
    }),
  };
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const report = (name, body) =>
  fetch("/report/" + name, { method: "POST", body: JSON.stringify(body) });
