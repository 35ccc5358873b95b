import { card, h, setAttr, setFlag, setText } from "../dom";
import { flag } from "../flags";
import { serverBadge, stateLabel } from "../format";
import { canConnect, canDisconnect, describeAttempt, selectedServer, serverTitle, type Model } from "../state";

/** The selected server, the two tunnel controls and what the last attempt
 * came back with. The result area keeps its height whatever it shows. */
export function createConnection(actions: { connect(): void; disconnect(): void }, footer: HTMLElement) {
  const { root, body } = card("Connection", "connection");
  const flagSlot = h("span", { class: "hero-flag" });
  const title = h("span", { class: "hero-title", "data-testid": "selected-server" });
  const subtitle = h("span", { class: "hero-sub" });
  const connect = h("button", {
    class: "button primary",
    type: "button",
    "data-testid": "connect-button",
    text: "Connect",
    onclick: () => actions.connect(),
  });
  const disconnect = h("button", {
    class: "button",
    type: "button",
    "data-testid": "disconnect-button",
    text: "Disconnect",
    onclick: () => actions.disconnect(),
  });
  const resultState = h("span", { class: "badge", "data-testid": "attempt-state" });
  const resultTitle = h("span", { class: "result-title", "data-testid": "attempt-title" });
  const reasonLabel = h("span", { class: "result-label", text: "Reason" });
  const resultReason = h("span", { "data-testid": "attempt-reason" });
  const result = h(
    "div",
    { class: "result", role: "status", "aria-live": "polite" },
    h("span", { class: "result-head" }, resultTitle, resultState),
    h("span", { class: "result-reason" }, reasonLabel, resultReason),
  );
  body.append(
    h(
      "div",
      { class: "hero" },
      flagSlot,
      h("span", { class: "hero-text" }, title, subtitle),
      h("span", { class: "hero-actions" }, connect, disconnect),
    ),
    result,
    footer,
  );

  let flagCode: string | null = null;

  function update(model: Model): void {
    const server = selectedServer(model);
    const code = server?.countryCode ?? "";
    if (code !== flagCode) {
      flagSlot.replaceChildren(server ? flag(code, "flag flag-large") : h("span", { class: "flag flag-large flag-empty" }));
      flagCode = code;
    }
    setText(title, server ? server.city : "No server selected");
    setAttr(title, "title", server ? serverTitle(server) : null);
    const badge = server ? serverBadge(server.status) : null;
    setText(
      subtitle,
      server ? [server.countryName, server.region, badge?.label].filter(Boolean).join(" · ") : "Choose one from the list",
    );

    setFlag(connect, "disabled", !canConnect(model));
    setFlag(disconnect, "disabled", !canDisconnect(model));
    setAttr(root, "aria-busy", model.attempt?.phase === "pending" ? "true" : null);

    if (model.attempt === null) {
      setAttr(result, "data-tone", "neutral");
      setText(resultTitle, server ? `Ready to connect to ${serverTitle(server)}` : "Select a server, then connect");
      setFlag(resultState, "hidden", true);
      setFlag(reasonLabel, "hidden", true);
      setText(resultReason, server?.note ?? "");
      return;
    }
    const view = describeAttempt(model.attempt);
    setAttr(result, "data-tone", view.tone);
    setText(resultTitle, view.title);
    setFlag(resultState, "hidden", view.replyState === null);
    setText(resultState, view.replyState ? stateLabel(view.replyState) : "");
    setAttr(resultState, "data-tone", view.tone);
    setFlag(reasonLabel, "hidden", view.reason === null);
    setText(resultReason, view.reason ?? "");
  }

  return { root, update };
}
