// The WebView2 transport of the page's bridge, in the app's top document only. The bridge's
// messages go to the native side as "<number>:<message>"; what comes back is "a<number>:<answers>"
// (the answers to message <number>), "r<number>:<reason>" (message <number> was refused whole)
// or "e<event>" (an event for the page's listeners). Files dropped on the page go to the native
// side, which sends them as the file-drop event; the page itself sees no drop of files.
(() => {
  "use strict";
  const webview = window.chrome.webview;
  const sent = new Map(); // message number -> message, until it is answered or refused
  // The host tells two documents of one address apart only by when their messages arrive, so a
  // late message of the document before a reload is answered into this one: each document numbers
  // from a random point below 2^52, and an answer to a number it never sent is not its own.
  let nextMessage = Number(crypto.getRandomValues(new BigUint64Array(1))[0] >> 12n) + 1;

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
    answer(JSON.stringify(calls.map((call) => [call[0], 0, reason])));
  };

  window.addEventListener("SHELL_GLOBAL:call", (event) => {
    const message = event.detail;
    if (typeof message !== "string") return;
    const number = nextMessage++;
    sent.set(number, message);
    // A lone surrogate would not survive the trip as UTF-8; it becomes U+FFFD, as escaped ones do
    // on the native side.
    webview.postMessage(number + ":" + message.toWellFormed());
  });

  webview.addEventListener("message", (event) => {
    const text = event.data;
    if (typeof text !== "string" || text.length === 0) return;
    if (text[0] === "e") {
      window.dispatchEvent(new CustomEvent("SHELL_GLOBAL:event", { detail: text.slice(1) }));
      return;
    }
    const colon = text.indexOf(":");
    const number = Number(text.slice(1, colon));
    const message = sent.get(number);
    if (colon < 0 || message === undefined) return;
    sent.delete(number);
    if (text[0] === "a") answer(text.slice(colon + 1));
    else if (text[0] === "r") refuse(message, text.slice(colon + 1));
  });

  // A runtime before the one that hands objects along with a message cannot pass files on: there
  // the page takes no drop of files at all, which the runtime then refuses as a navigation.
  if (typeof webview.postMessageWithAdditionalObjects !== "function") return;
  const carriesFiles = (event) => event.dataTransfer?.types.includes("Files") === true;
  window.addEventListener(
    "dragover",
    (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      event.dataTransfer.dropEffect = "copy";
    },
    true,
  );
  window.addEventListener(
    "drop",
    (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const scale = window.devicePixelRatio;
      const x = Math.round(event.clientX * scale);
      const y = Math.round(event.clientY * scale);
      webview.postMessageWithAdditionalObjects("d" + x + "," + y, event.dataTransfer.files);
    },
    true,
  );
})();
