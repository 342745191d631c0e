// Lays out the browser build: index.html with the files it loads, and
// szkolne-rpg.html, one file with everything inlined that plays from disk.
// Usage: node bundle.mjs BUILD_DIR   (after the game's .js and .wasm are built there)
import { copyFileSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const web = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) throw new Error("usage: node bundle.mjs BUILD_DIR");
const xterm = join(web, "node_modules", "@xterm");

// The terminal's files, without their source-map comments (the maps are not shipped).
const assets = {
  "xterm.js": join(xterm, "xterm", "lib", "xterm.js"),
  "xterm.css": join(xterm, "xterm", "css", "xterm.css"),
  "addon-fit.js": join(xterm, "addon-fit", "lib", "addon-fit.js"),
  "page.js": join(web, "page.js"),
};
const text = {};
for (const [name, path] of Object.entries(assets)) {
  text[name] = readFileSync(path, "utf8").replace(/\n?\/[/*]# sourceMappingURL=.*$/gm, "");
  writeFileSync(join(out, name), text[name]);
}
copyFileSync(join(web, "index.html"), join(out, "index.html"));

// The single file: the wasm is already inside szkolne-rpg-single.js.
text["szkolne-rpg.js"] = readFileSync(join(out, "szkolne-rpg-single.js"), "utf8");
const inline = (code) => code.replace(/<\/(script)/gi, "<\\/$1");
let html = readFileSync(join(web, "index.html"), "utf8");
html = html.replace('<link rel="stylesheet" href="xterm.css">', () => `<style>\n${text["xterm.css"]}\n</style>`);
for (const name of ["xterm.js", "addon-fit.js", "page.js", "szkolne-rpg.js"]) {
  const tag = `<script src="${name}"></script>`;
  if (!html.includes(tag)) throw new Error(`index.html has no ${tag}`);
  html = html.replace(tag, () => `<script>\n${inline(text[name])}\n</script>`);
}
writeFileSync(join(out, "szkolne-rpg.html"), html);
