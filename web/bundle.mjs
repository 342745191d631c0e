// Lays out the browser build: BUILD_DIR/site/, exactly what is published (the
// page with its scripts inside, the game's .wasm, the offline worker, the
// manifest and icons),
// and BUILD_DIR/szkolne-rpg.html, one file with everything inside that plays
// from disk. Usage: node bundle.mjs BUILD_DIR   (after the game is built there)
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { png, svg } from "./icons.mjs";

const web = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) throw new Error("usage: node bundle.mjs BUILD_DIR");
const site = join(out, "site");
rmSync(site, { recursive: true, force: true });
mkdirSync(site);

// The page carries its own scripts, so the menu waits for one request besides
// it, the wasm (preloaded from the head and compiled as it streams in), and
// the icon it shows is inside it too.
const inline = (code) => code.replace(/<\/(script)/gi, "<\\/$1");
// The page's own script goes out without its whole-line comments and
// indentation. That changes nothing only while no string spans lines: a line
// with an odd number of backquotes stops the build.
function lean(code) {
  const lines = code.split("\n").filter((line) => !/^\s*\/\//.test(line));
  const open = lines.find((line) => (line.match(/`/g) ?? []).length % 2 !== 0);
  if (open !== undefined) throw new Error(`page.js: a string spans lines at: ${open.trim()}`);
  return lines.map((line) => line.trim()).filter((line) => line).join("\n");
}
const svgIcon = `<link rel="icon" href="data:image/svg+xml;base64,${Buffer.from(svg).toString("base64")}">`;
function page(gameScript, { served }) {
  let html = readFileSync(join(web, "index.html"), "utf8");
  const swap = (from, to) => {
    if (!html.includes(from)) throw new Error(`index.html has no ${from}`);
    html = html.replace(from, () => to);
  };
  swap('<link rel="icon" href="icon.svg" type="image/svg+xml">', svgIcon);
  if (!served) {
    // Nothing is fetched from a file: no preload, worker or manifest.
    swap('<link rel="manifest" href="manifest.webmanifest">\n', "");
    swap('<link rel="apple-touch-icon" href="icon-192.png">\n', "");
    swap('<link rel="preload" href="szkolne-rpg.wasm" as="fetch" type="application/wasm" crossorigin>\n', "");
  }
  swap('<script src="page.js"></script>', `<script>\n${inline(lean(readFileSync(join(web, "page.js"), "utf8")))}\n</script>`);
  swap('<script src="szkolne-rpg.js"></script>', `<script>\n${inline(gameScript)}\n</script>`);
  return html;
}

const files = {
  "index.html": Buffer.from(page(readFileSync(join(out, "szkolne-rpg.js"), "utf8"), { served: true })),
  "szkolne-rpg.wasm": readFileSync(join(out, "szkolne-rpg.wasm")),
  "manifest.webmanifest": readFileSync(join(web, "manifest.webmanifest")),
  "icon.svg": Buffer.from(svg),
  "icon-192.png": png(192),
  "icon-512.png": png(512),
};
// The worker's cache is named for this build: any change to any file is a new version.
const hash = createHash("sha256");
for (const [name, body] of Object.entries(files)) hash.update(name).update(body);
const version = hash.digest("hex").slice(0, 16);
const precached = ["./", ...Object.keys(files)];
files["sw.js"] = Buffer.from(readFileSync(join(web, "sw.js"), "utf8")
  .replace("@VERSION@", version).replace("@FILES@", JSON.stringify(precached)));
for (const [name, body] of Object.entries(files)) writeFileSync(join(site, name), body);

// The single file: the wasm is already inside szkolne-rpg-single.js.
writeFileSync(join(out, "szkolne-rpg.html"),
              page(readFileSync(join(out, "szkolne-rpg-single.js"), "utf8"), { served: false }));
console.log(`site ${version}: ${Object.keys(files).join(", ")}; and szkolne-rpg.html`);
