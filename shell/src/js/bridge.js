// The page's side of the bridge, in the page's own script world: `window.orvane.invoke`.
// Calls made in the same turn of the event loop travel as one message. The message goes to the
// relay in the shell's isolated world through a DOM event: the page's scripts cannot reach the
// native message handler, and frames of other origins cannot reach this window.
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "orvane")) return;

  const pending = new Map();
  let nextId = 1;
  let queue = [];

  const flush = () => {
    const message = "[" + queue.join(",") + "]";
    queue = [];
    window.dispatchEvent(new CustomEvent("orvane:call", { detail: message }));
  };

  window.addEventListener("orvane:answer", (event) => {
    if (typeof event.detail !== "string") return;
    let answers;
    try {
      answers = JSON.parse(event.detail);
    } catch {
      return;
    }
    for (const [id, ok, value] of answers) {
      const call = pending.get(id);
      if (!call) continue;
      pending.delete(id);
      if (ok) call.resolve(value);
      else call.reject(value);
    }
  });

  const bytesOf = (value) => {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) {
      return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    return null;
  };

  const base64 = (bytes) => {
    if (typeof bytes.toBase64 === "function") return bytes.toBase64();
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(text);
  };

  // One call as the native side reads it: [id, command, kind, payload]; kind 1 carries the bytes
  // of a buffer as base64, kind 0 any other value as JSON.
  const encode = (id, command, args) => {
    const bytes = bytesOf(args);
    if (bytes) return "[" + id + "," + JSON.stringify(command) + ",1,\"" + base64(bytes) + "\"]";
    const json = JSON.stringify(args === undefined ? {} : args);
    if (json === undefined) throw "the arguments cannot be sent as JSON";
    return "[" + id + "," + JSON.stringify(command) + ",0," + json + "]";
  };

  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      if (typeof command !== "string") {
        reject("the command name must be a string");
        return;
      }
      const id = nextId++;
      let entry;
      try {
        entry = encode(id, command, args);
      } catch (fault) {
        reject(typeof fault === "string" ? fault : "the arguments cannot be sent: " + String(fault));
        return;
      }
      pending.set(id, { resolve, reject });
      queue.push(entry);
      if (queue.length === 1) queueMicrotask(flush);
    });

  Object.defineProperty(window, "orvane", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
