// Lays out the browser build: BUILD_DIR/site/, exactly what is published (the
// page, the game's .js and .wasm, the offline worker, the manifest and icons),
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

const files = {
  "index.html": readFileSync(join(web, "index.html")),
  "page.js": readFileSync(join(web, "page.js")),
  "szkolne-rpg.js": readFileSync(join(out, "szkolne-rpg.js")),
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

// The single file: the wasm is already inside szkolne-rpg-single.js. Nothing
// is fetched, so no preload, worker or manifest; the icon goes inline.
const inline = (code) => code.replace(/<\/(script)/gi, "<\\/$1");
let html = files["index.html"].toString("utf8");
const swap = (from, to) => {
  if (!html.includes(from)) throw new Error(`index.html has no ${from}`);
  html = html.replace(from, () => to);
};
swap('<link rel="manifest" href="manifest.webmanifest">\n', "");
swap('<link rel="apple-touch-icon" href="icon-192.png">\n', "");
swap('<link rel="preload" href="szkolne-rpg.wasm" as="fetch" type="application/wasm" crossorigin>\n', "");
swap('<link rel="icon" href="icon.svg" type="image/svg+xml">',
     `<link rel="icon" href="data:image/svg+xml;base64,${Buffer.from(svg).toString("base64")}">`);
swap('<script src="page.js" defer></script>', `<script>\n${inline(files["page.js"].toString("utf8"))}\n</script>`);
swap('<script src="szkolne-rpg.js" defer></script>',
     `<script>\n${inline(readFileSync(join(out, "szkolne-rpg-single.js"), "utf8"))}\n</script>`);
writeFileSync(join(out, "szkolne-rpg.html"), html);
console.log(`site ${version}: ${Object.keys(files).join(", ")}; and szkolne-rpg.html`);
