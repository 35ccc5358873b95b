// The app's top document marks each of its dialogs for the shell just before it asks for it: the
// web view cannot say for certain which frame a dialog comes from, and the shell shows only the
// dialogs marked so, so frames get none. The file is one function expression, without a closing
// semicolon: the host calls it with its own `mark`, which takes the dialog's type and text and
// gives the text to ask with, having told the shell of it in a way frames cannot forge. What the
// wrappers use is taken while the document is new, before any page script can replace it.
((mark) => {
  "use strict";
  const apply = Reflect.apply;
  const toText = String;
  const wrap = (type, original) =>
    function (...args) {
      // Converted once and before marking, so the text marked is the text shown and no page
      // code runs while the marked text exists.
      const text = args.length > 0 ? toText(args[0]) : "";
      const answer = args.length > 1 && args[1] !== undefined ? toText(args[1]) : undefined;
      const marked = mark(type, text);
      return apply(original, window, answer === undefined ? [marked] : [marked, answer]);
    };
  window.alert = wrap("alert", window.alert);
  window.confirm = wrap("confirm", window.confirm);
  window.prompt = wrap("prompt", window.prompt);
})
