// A small static file server for the browser build, on this machine only,
// gzip-compressing what it sends and tagging each version of a file (ETag),
// as static hosts do.
// Usage: node serve.mjs DIR [PORT]   (PORT 0: any free one)
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
  ".story": "text/plain; charset=utf-8",  // the studio's example stories
};
const compressible = new Set([".html", ".js", ".css", ".wasm", ".svg", ".webmanifest", ".story"]);

// Compressed once per file and version, as a static host keeps them.
const gzipped = new Map();
function gzipOnce(tag, body) {
  if (!gzipped.has(tag)) gzipped.set(tag, gzipSync(body, { level: 9 }));
  return gzipped.get(tag);
}

// Serves `dir` on 127.0.0.1; resolves to { url, close, setRoot, answers,
// bytesSent }. `setRoot` publishes another folder in its place (a new build
// of the site). `cacheControl` is what every answer says of caching: by
// default nothing may be used unchecked; "max-age=600" is a host like GitHub
// Pages. `answers` lists [path, status] for every request so far, and
// `bytesSent()` counts every byte sent, headers and all.
export function serve(dir, port = 0, { cacheControl = "no-cache" } = {}) {
  let root = resolve(dir);
  const answers = [];
  const sockets = new Set();
  let closedBytes = 0;
  const server = createServer(async (req, res) => {
    res.on("finish", () => answers.push([req.url, res.statusCode]));
    try {
      const path = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
      const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
      // Nothing outside the folder, whatever the request says.
      if (file !== root && !file.startsWith(root + sep)) {
        res.writeHead(403).end();
        return;
      }
      let body = await readFile(file);
      const tag = createHash("sha1").update(body).digest("hex").slice(0, 20);
      const headers = { "Content-Type": types[extname(file)] ?? "application/octet-stream", "Cache-Control": cacheControl };
      if (compressible.has(extname(file)) && /\bgzip\b/.test(req.headers["accept-encoding"] ?? "")) {
        body = gzipOnce(tag, body);
        headers["Content-Encoding"] = "gzip";
        headers.Vary = "Accept-Encoding";
        headers.ETag = `"${tag}-gz"`;
      } else {
        headers.ETag = `"${tag}"`;
      }
      // What the browser holds already is not sent again.
      if (req.headers["if-none-match"]?.split(/\s*,\s*/).includes(headers.ETag)) {
        res.writeHead(304, headers).end();
        return;
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  const bytesSent = () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, closedBytes);
  return new Promise((ok) => {
    server.listen(port, "127.0.0.1", () => {
      // close() ends kept-alive connections too: the site is gone at once.
      ok({ url: `http://127.0.0.1:${server.address().port}/`, close: () => { server.close(); server.closeAllConnections(); },
           setRoot: (next) => { root = resolve(next); }, answers, bytesSent });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir = ".", port = "8000"] = process.argv.slice(2);
  const { url } = await serve(dir, Number(port));
  console.log(`Serving ${dir} at ${url} (Ctrl+C stops)`);
}
