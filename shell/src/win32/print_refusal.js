// The runtime gives the host no say over a page's window.print(), which would open the runtime's
// print window over the app. Every document, the app's and every frame's, gets a print that does
// nothing, in place before any of its own script runs and not to be replaced or deleted.
(() => {
  "use strict";
  Object.defineProperty(window, "print", {
    value: function print() {},
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
