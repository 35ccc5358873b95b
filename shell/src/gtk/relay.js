// The shell's isolated world in the application's top frame: the only place that can reach the
// native message handler. It carries messages from the page's bridge and hands the answers back.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.SHELL_GLOBAL;
  const unreadable = "the answer to the call could not be read";

  const answer = (text) => {
    window.dispatchEvent(new CustomEvent("SHELL_GLOBAL:answer", { detail: text }));
  };

  // A message the native side could not take: every call in it gets the reason.
  const refuse = (message, reason) => {
    let calls;
    try {
      calls = JSON.parse(message);
    } catch {
      return;
    }
    const text = String(reason && reason.message !== undefined ? reason.message : reason);
    answer(JSON.stringify(calls.map((call) => [call[0], 0, text])));
  };

  const dialogs = window.webkit.messageHandlers.SHELL_GLOBAL_dialog;
  window.addEventListener("SHELL_GLOBAL:dialog", (event) => {
    if (typeof event.detail === "string") dialogs.postMessage(event.detail);
  });

  window.addEventListener("SHELL_GLOBAL:call", (event) => {
    const message = event.detail;
    if (typeof message !== "string") return;
    // A lone surrogate has no UTF-8 form and would spoil the whole message on its way to the
    // native side; it becomes U+FFFD, as escaped ones do there.
    handler.postMessage(message.toWellFormed()).then(
      (reply) => {
        // An answer the web view could not turn into text would leave every call pending.
        if (typeof reply === "string" && reply.startsWith("[")) answer(reply);
        else refuse(message, unreadable);
      },
      (reason) => refuse(message, reason),
    );
  });
})();
