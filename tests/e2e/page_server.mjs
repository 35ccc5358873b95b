// Page servers on 127.0.0.1 for the end-to-end tests, and the reports the pages post back to them.
import { once } from "node:events";
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const pagesDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "pages");

// Collects what pages post to /report/<name>, and hands each report to whoever waits for it.
export class Reports {
  #arrived = new Map();
  #waiting = new Map();
  #newest = new Map();

  add(name, body) {
    this.#newest.set(name, body);
    const waiter = this.#waiting.get(name);
    if (waiter) {
      this.#waiting.delete(name);
      waiter(body);
    } else {
      this.#arrived.set(name, body);
    }
  }

  // The newest report `name` so far, or undefined; it is still handed to next().
  newest(name) {
    return this.#newest.get(name);
  }

  next(name, timeoutMs = 20000) {
    if (this.#arrived.has(name)) {
      const body = this.#arrived.get(name);
      this.#arrived.delete(name);
      return Promise.resolve(body);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#waiting.delete(name);
        reject(new Error(`no report "${name}" within ${timeoutMs} ms`));
      }, timeoutMs);
      this.#waiting.set(name, (body) => {
        clearTimeout(timer);
        resolve(body);
      });
    });
  }
}

// A page server on 127.0.0.1. `routes` maps a path to a page file in pages/ or to a function
// returning [content type, body]. Reports from any origin are accepted.
export async function startServer({ port = 0, routes = {}, reports = new Reports() } = {}) {
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    response.setHeader("access-control-allow-origin", "*");
    response.setHeader("cache-control", "no-store");
    if (url.pathname.startsWith("/report/")) {
      let body = "";
      for await (const chunk of request) body += chunk;
      reports.add(decodeURIComponent(url.pathname.slice("/report/".length)), JSON.parse(body));
      response.end();
      return;
    }
    const route = routes[url.pathname];
    if (route === undefined) {
      response.statusCode = 404;
      response.end("not found");
      return;
    }
    const [type, body] =
      typeof route === "function"
        ? route(url)
        : ["text/html", await readFile(path.join(pagesDir, route))];
    response.setHeader("content-type", type);
    response.end(body);
  });
  // Each suite has a loopback of its own (scripts/with-own-network): a fixed port is free.
  server.listen(port, "127.0.0.1");
  await once(server, "listening");
  return {
    port: server.address().port,
    reports,
    async stop() {
      server.closeAllConnections();
      server.close();
      await once(server, "close");
    },
  };
}
