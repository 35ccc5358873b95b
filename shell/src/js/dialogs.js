// The app's top document announces each of its dialogs to the shell just before it asks for it:
// the web view cannot say which frame a dialog comes from, and the shell shows only the dialogs
// it was told of, so frames of other origins get none.
(() => {
  "use strict";
  const announce = (type, text) =>
    window.dispatchEvent(new CustomEvent("SHELL_GLOBAL:dialog", { detail: JSON.stringify([type, text]) }));
  const wrap = (type, original) =>
    function (...args) {
      // Converted once, so the text announced is the text shown.
      const text = args.length > 0 ? String(args[0]) : "";
      announce(type, text);
      return original.call(window, text, ...args.slice(1));
    };
  window.alert = wrap("alert", window.alert);
  window.confirm = wrap("confirm", window.confirm);
  window.prompt = wrap("prompt", window.prompt);
})();
