// A person's own gestures on the elements the page marks for handling the window: a press and drag
// on a drag region moves it, a double click there maximises or restores it, and caption controls
// minimise, maximise/restore and close it. Only trusted events count, so page script cannot act
// through here. The marks are named after the page global. The file is one function expression, without a closing semicolon: the host calls
// it with its own `post`, which hands the gesture's name to the native side. Names the page chose
// are looked up only among the script's own (a Map, never an object whose prototype the page can
// plant names on), and only strings of the script's own reach `post`.
((post) => {
  "use strict";
  const controls = new Map([
    ["minimize", "minimize"],
    ["maximize", "toggle-maximize"],
    ["close", "close"],
  ]);
  // Elements that take a press themselves: a press on one inside a drag region is theirs.
  const interactive =
    "button, input, select, textarea, option, label, a[href], summary, [contenteditable]," +
    " [tabindex], [role=button], [role=link], [data-SHELL_GLOBAL-window-control]";

  const elementOf = (event) => {
    let node = event.target;
    while (node && node.nodeType !== Node.ELEMENT_NODE) node = node.parentNode;
    return node;
  };

  const dragRegionAt = (event) => {
    const element = elementOf(event);
    const region = element && element.closest("[data-SHELL_GLOBAL-drag-region]");
    if (!region) return null;
    const taker = element.closest(interactive);
    return taker && region.contains(taker) && taker !== region ? null : region;
  };

  const controlAt = (event) => {
    const element = elementOf(event);
    const control = element && element.closest("[data-SHELL_GLOBAL-window-control]");
    if (!control) return undefined;
    return controls.get(control.getAttribute("data-SHELL_GLOBAL-window-control"));
  };

  window.addEventListener(
    "mousedown",
    (event) => {
      if (!event.isTrusted || event.button !== 0 || !dragRegionAt(event)) return;
      // No text selection or focus change from a press that handles the window.
      event.preventDefault();
      if (event.detail === 1) post("move");
      else if (event.detail === 2) post("toggle-maximize");
    },
    true,
  );

  // The control the person's own press went to: a button press on it, or Enter or Space while it
  // has the focus. The web view also clicks a control for a label, a form's submission or an
  // access key, and marks that click trusted; only a click that follows the person's own press on
  // the control itself counts.
  let pressed = null;
  const controlElementOf = (event) => {
    const element = elementOf(event);
    return element && element.closest("[data-SHELL_GLOBAL-window-control]");
  };
  const press = (event) => {
    pressed = event.isTrusted ? controlElementOf(event) : null;
  };
  window.addEventListener(
    "mousedown",
    (event) => {
      if (event.button === 0) press(event);
    },
    true,
  );

  // A focused button turns Enter and Space into a trusted click of its own.
  window.addEventListener(
    "click",
    (event) => {
      const control = controlElementOf(event);
      const own = control !== null && control === pressed;
      pressed = null;
      if (!event.isTrusted || event.button !== 0 || !own) return;
      const gesture = controlAt(event);
      if (gesture) post(gesture);
    },
    true,
  );

  // Controls that are not buttons take Enter and Space here.
  window.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      press(event);
      if (!event.isTrusted || event.repeat) return;
      const element = elementOf(event);
      if (!element || element.closest("button, input")) return;
      const gesture = controlAt(event);
      if (!gesture) return;
      event.preventDefault();
      pressed = null;
      post(gesture);
    },
    true,
  );
})
