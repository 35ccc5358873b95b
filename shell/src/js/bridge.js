// The page's side of the bridge, in the page's own script world: `window.SHELL_GLOBAL.invoke`,
// under the global the application names.
// Calls made in the same turn of the event loop travel as one message. The message goes to the
// relay in the shell's isolated world through a DOM event: the page's scripts cannot reach the
// native message handler, and frames of other origins cannot reach this window.
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "SHELL_GLOBAL")) return;

  // The native side refuses a message beyond these limits whole, so a call beyond them is refused
  // here before anything is sent, and a message never holds more than a quarter of the size limit
  // in UTF-16 units unless it is a single call (at most three UTF-8 bytes per unit).
  const maxLength = 64 * 1024 * 1024;
  const maxDepth = 128;
  const batchLength = maxLength / 4;
  const batchCalls = 4096;
  // Calls waiting for their answers, at most: a page calling in a loop without awaiting gets a
  // clear refusal instead of growing without end.
  const maxPending = 65536;
  const tooMany = "more than 65536 calls are waiting for their answers";
  const tooLarge = "the call is larger than the 64 MiB limit";
  const tooDeep = "the arguments are nested deeper than 128 levels";
  const gone = "the page was reloaded or left before the call was answered";

  const pending = new Map();
  let nextId = 1;
  let queue = [];

  const post = (entries) => {
    const message = "[" + entries.join(",") + "]";
    window.dispatchEvent(new CustomEvent("SHELL_GLOBAL:call", { detail: message }));
  };

  const flush = () => {
    let entries = [];
    let length = 0;
    for (const entry of queue) {
      if (entries.length > 0 && (length + entry.length > batchLength || entries.length === batchCalls)) {
        post(entries);
        entries = [];
        length = 0;
      }
      entries.push(entry);
      length += entry.length + 1;
    }
    queue = [];
    if (entries.length > 0) post(entries);
  };

  // The promises of a page that goes away would never settle: reject them, and send nothing that
  // is still queued.
  window.addEventListener("pagehide", () => {
    queue = [];
    const calls = [...pending.values()];
    pending.clear();
    for (const call of calls) call.reject(gone);
  });

  window.addEventListener("SHELL_GLOBAL:answer", (event) => {
    if (typeof event.detail !== "string") return;
    let answers;
    try {
      answers = JSON.parse(event.detail);
    } catch {
      return;
    }
    // Calls the native side handed back unrun, once the answers of their message reached its
    // limit, go again ahead of anything queued since.
    const again = [];
    for (const [id, ok, value] of answers) {
      const call = pending.get(id);
      if (!call) continue;
      if (ok === 2) {
        again.push(call.entry);
        continue;
      }
      pending.delete(id);
      if (ok) call.resolve(value);
      else call.reject(value);
    }
    if (again.length > 0) {
      if (queue.length === 0) queueMicrotask(flush);
      queue = again.concat(queue);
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

  // Where a refused value sits in the arguments, for the error text.
  const step = (holder, key) => {
    if (Array.isArray(holder)) return "[" + key + "]";
    return /^[A-Za-z_$][\w$]*$/.test(key) ? "." + key : "[" + JSON.stringify(key) + "]";
  };
  const pathOf = (places, holder, key) => {
    const steps = [];
    for (let at = holder, name = key; places.has(at); ) {
      steps.push(step(at, name));
      ({ holder: at, key: name } = places.get(at));
    }
    return "args" + steps.reverse().join("");
  };

  // The arguments as JSON text. What JSON.stringify would silently drop or turn into null
  // (functions, symbols, NaN and the infinities) is refused like what it cannot carry at all
  // (BigInt, cycles), so a command never gets less than the page passed. Members whose value is
  // undefined are left out, as JSON.stringify does. Throws the reason as a string.
  const serialize = (args) => {
    const places = new Map(); // object -> { holder, key, depth } where it was met
    const refuse = (holder, key, what) => {
      throw "the arguments cannot be sent: " + pathOf(places, holder, key) + " " + what;
    };
    return JSON.stringify(args, function (key, value) {
      switch (typeof value) {
        case "function":
          refuse(this, key, "is a function");
          break;
        case "symbol":
          refuse(this, key, "is a symbol");
          break;
        case "bigint":
          refuse(this, key, "is a BigInt");
          break;
        case "number":
          if (!Number.isFinite(value)) refuse(this, key, "is " + value + ", which JSON cannot carry");
          break;
        case "object": {
          if (value === null) break;
          const depth = (places.get(this)?.depth ?? 0) + 1;
          if (depth > maxDepth) throw tooDeep;
          for (let at = this; at !== undefined; at = places.get(at)?.holder) {
            if (at === value) refuse(this, key, "refers back to a value that holds it");
          }
          places.set(value, { holder: this, key, depth });
          break;
        }
      }
      return value;
    });
  };

  // One call as the native side reads it: [id, command, kind, payload]; kind 1 carries the bytes
  // of a buffer as base64, kind 0 any other value as JSON.
  const encode = (id, command, args) => {
    const bytes = bytesOf(args);
    const head = "[" + id + "," + JSON.stringify(command);
    const entry = bytes
      ? head + ",1,\"" + base64(bytes) + "\"]"
      : head + ",0," + (args === undefined ? "{}" : serialize(args)) + "]";
    if (entry.length > maxLength) throw tooLarge;
    return entry;
  };

  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      if (typeof command !== "string") {
        reject("the command name must be a string");
        return;
      }
      if (pending.size >= maxPending) {
        reject(tooMany);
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
      pending.set(id, { resolve, reject, entry });
      queue.push(entry);
      if (queue.length === 1) queueMicrotask(flush);
    });

  // Events: the page numbers its handlers, and the shell names the handlers an event is for, so
  // an event that arrives before the listen call has been answered still finds its handler.
  const handlers = new Map();
  let nextHandler = 1;

  window.addEventListener("SHELL_GLOBAL:event", (event) => {
    if (typeof event.detail !== "string") return;
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (!Array.isArray(message?.listeners)) return;
    for (const [id, number] of message.listeners) {
      const handler = handlers.get(number);
      if (!handler) continue;
      try {
        handler({ event: message.event, id, payload: message.payload });
      } catch (fault) {
        // One failing handler must not keep the event from the others.
        queueMicrotask(() => {
          throw fault;
        });
      }
    }
  });

  // Resolves with a function that stops listening.
  const listen = (event, handler) => {
    if (typeof handler !== "function") return Promise.reject("the handler must be a function");
    const number = nextHandler++;
    handlers.set(number, handler);
    return invoke("event.listen", { event, handler: number }).then(
      (eventId) => () => {
        handlers.delete(number);
        return invoke("event.unlisten", { event, eventId });
      },
      (reason) => {
        handlers.delete(number);
        throw reason;
      },
    );
  };
  const emit = (event, payload) => invoke("event.emit", { event, payload });
  const emitTo = (target, event, payload) => invoke("event.emit_to", { target, event, payload });

  Object.defineProperty(window, "SHELL_GLOBAL", {
    value: Object.freeze({ invoke, listen, emit, emitTo }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
