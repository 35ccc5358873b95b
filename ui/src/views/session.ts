import { card, h, setAttr, setFlag, setText } from "../dom";
import { sessionSummary, type Model } from "../state";

export interface SessionActions {
  /** Resolves true once the token is saved, so the field can be cleared. */
  save(raw: string): Promise<boolean>;
  forget(): void;
  toggleReveal(): void;
}

/** The session token: pasted into a masked field, saved to the desktop's
 * credential store, and shown back only when the user asks for it. */
export function createSession(actions: SessionActions) {
  const { root, body } = card("Session", "session");
  const summaryText = h("span", { "data-testid": "session-summary" });
  const summary = h("p", { class: "session-summary" }, h("span", { class: "dot" }), summaryText);

  const saved = h("input", {
    class: "field mono",
    type: "text",
    readonly: true,
    "aria-label": "Saved session token",
    "data-testid": "session-revealed",
  });
  const reveal = h("button", {
    class: "button small",
    type: "button",
    "data-testid": "session-reveal",
    onclick: () => actions.toggleReveal(),
  });
  const forget = h("button", {
    class: "button small danger",
    type: "button",
    "data-testid": "session-forget",
    text: "Forget",
    onclick: () => actions.forget(),
  });

  const input = h("input", {
    class: "field",
    type: "password",
    id: "session-token",
    name: "token",
    autocomplete: "off",
    spellcheck: "false",
    placeholder: "Paste a session token",
    "aria-label": "New session token",
    "data-testid": "session-input",
  });
  const showInput = h("button", {
    class: "button small ghost",
    type: "button",
    "aria-pressed": "false",
    text: "Show",
    onclick: () => {
      const showing = input.type === "text";
      input.type = showing ? "password" : "text";
      showInput.textContent = showing ? "Show" : "Hide";
      showInput.setAttribute("aria-pressed", String(!showing));
    },
  });
  const save = h("button", { class: "button small primary", type: "submit", "data-testid": "session-save", text: "Save" });
  const form = h(
    "form",
    {
      class: "row",
      onsubmit: (event: Event) => {
        event.preventDefault();
        void actions.save(input.value).then((ok) => {
          if (!ok) return;
          input.value = "";
          input.type = "password";
          showInput.textContent = "Show";
          showInput.setAttribute("aria-pressed", "false");
        });
      },
    },
    h("span", { class: "field-wrap" }, input, showInput),
    save,
  );
  const notice = h("p", { class: "notice", role: "status", "aria-live": "polite", "data-testid": "session-notice" });

  // The saved token, when asked for, takes the place of the entry row so the
  // card keeps its height.
  const revealRow = h("div", { class: "row", hidden: true }, saved);
  body.append(h("div", { class: "row" }, summary, reveal, forget), form, revealRow, notice);

  function update(model: Model): void {
    const session = model.session;
    const line = sessionSummary(session.stored);
    setText(summaryText, line.text);
    setAttr(summary, "data-tone", line.tone);

    const stored = session.stored.kind === "ready" && session.stored.value;
    const revealed = session.revealed !== null;
    if (saved.value !== (session.revealed ?? "")) saved.value = session.revealed ?? "";
    setAttr(saved, "placeholder", revealed ? "(empty token)" : null);
    setFlag(revealRow, "hidden", !revealed);
    setFlag(form, "hidden", revealed);
    setText(reveal, revealed ? "Hide" : "Reveal");
    setAttr(reveal, "aria-pressed", String(revealed));

    // Forgetting stays possible when the store could not be read.
    const busy = session.busy !== null;
    setFlag(reveal, "disabled", busy || (!stored && !revealed));
    setFlag(forget, "disabled", busy || (session.stored.kind !== "failed" && !stored));
    setFlag(save, "disabled", busy);

    setText(notice, session.notice?.text ?? "");
    setAttr(notice, "data-tone", session.notice?.tone ?? null);
  }

  return { root, update };
}
