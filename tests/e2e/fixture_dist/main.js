// A module script: it runs only when served with a JavaScript content type. It probes what the
// page scheme serves and reports to the test's server on loopback.
import { answer } from "./util.mjs";

// The FIFO comes first: were it opened blocking, nothing after it would be answered.
const paths = [
  "/pipe.txt", "/index.html", "/", "/data.json", "/util.mjs", "/style.css", "/sub/page.txt", "/sub/",
  "/missing.txt", "/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/sub/..%2f..%2fsecret.txt",
  "/%2fetc%2fpasswd", "//etc/passwd", "/escape.txt", "/inner-link.txt", "/sub%00.txt", "/%zz",
];

const probe = async (path) => {
  try {
    const response = await fetch(path);
    const body = await response.text();
    return { path, status: response.status, type: response.headers.get("content-type"), body };
  } catch (fault) {
    return { path, error: String(fault) };
  }
};

const results = [];
for (const path of paths) results.push(await probe(path));
const color = getComputedStyle(document.getElementById("probe")).color;
let version;
try {
  version = await window.orvane.invoke("app.version");
} catch (fault) {
  version = "rejected: " + fault;
}
await fetch("http://127.0.0.1:1420/report/scheme", {
  method: "POST",
  body: JSON.stringify({ module: answer, location: location.href, color, version, results }),
});
