// Lays out the story studio beside the players' site in OUT_DIR/site/: its
// page, one script (the game's runtime and play view, CodeMirror and the
// studio, bundled by esbuild), the worker that checks the story, the game's
// wasm, the players' single file it publishes from, and its offline worker;
// and, loaded once the studio plays, the balance panel's script, and the same
// wasm with each duel's odds and the few lines of the check's worker that run it.
// Nothing of the players' page changes.
// Usage: node build.mjs BUILD_DIR WASM NODE_MODULES BALANCE_WASM   (after bundle.mjs has laid out BUILD_DIR/site)
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { iconLink } from "../icons.mjs";
import { studioWords } from "./studio-words.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const [build, wasmPath, nodeModules, balanceWasm] = process.argv.slice(2).map((p) => p && resolve(p));
if (!balanceWasm) throw new Error("usage: node build.mjs BUILD_DIR WASM NODE_MODULES BALANCE_WASM");
const esbuild = createRequire(join(nodeModules, "noop.js"))("esbuild");
const site = join(build, "site");

// The parser library (@lezer/common) comes in with the editor's commands,
// which name it for the language support the studio goes without; its
// package does not say that it only defines things, so esbuild would keep it
// whole (6.5 KB of a first visit, gzip) unless told.
const definesOnly = {
  name: "defines-only",
  setup(build) {
    build.onResolve({ filter: /^@lezer\// }, async ({ path, kind, resolveDir, pluginData }) => {
      if (pluginData === definesOnly) return undefined;
      const found = await build.resolve(path, { kind, resolveDir, pluginData: definesOnly });
      return { ...found, sideEffects: false };
    });
  },
};

// The studio's module bundled whole for the browser; the example story comes
// inside it as text, so the first visit has something to play without asking.
// The balance panel likewise, with its words.
const bundle = async (entry, define = {}) => (await esbuild.build({
  entryPoints: [join(here, entry)],
  bundle: true,
  minify: true,
  format: "iife",
  nodePaths: [nodeModules],
  loader: { ".story": "text" },
  legalComments: "none",
  plugins: [definesOnly],
  define,
  write: false,
})).outputFiles[0].text;
// Publishing starts from this build's players' single file, under a name of
// this build's (an open tab of an older build never gets a newer one's), and
// only once its bytes are this build's (see publishedPage in studio.mjs).
const player = readFileSync(join(build, "szkolne-rpg.html"));
const sha256 = (body) => createHash("sha256").update(body).digest("hex");
const template = { file: `studio-player-${sha256(player).slice(0, 16)}.html`, sha256: sha256(player) };
const [studio, panel] = await Promise.all([bundle("studio.mjs", { szkolnePlayerTemplate: JSON.stringify(template) }),
                                           bundle("balance-panel.js")]);
// game.js and play-view.js are plain scripts whose functions and classes are
// global (minified as scripts, they keep their names); they go first, as in
// the players' page. The check's worker is game.js too, and its own few lines.
const minified = async (code) => (await esbuild.transform(code, { minify: true, legalComments: "none" })).code;
const [game, view, check, balance] = await Promise.all(["../game.js", "../play-view.js", "check-worker.js", "balance-worker.js"]
  .map((name) => minified(readFileSync(join(here, name), "utf8"))));
const script = `${game}${view}${studio}`;

// The page as a Polish browser first shows it: each text studio.html names
// (data-word, the element's text; data-word-ATTRIBUTE, that attribute) put
// in from the catalogue; studio.mjs says them again in the chosen language.
function withWords(html, words) {
  const said = (name) => {
    if (typeof words[name] !== "string") throw new Error(`studio.html names ${name}, which studio-words.mjs has no text for`);
    return words[name].replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");
  };
  let filled = 0;
  const out = html.replace(/( data-word="(\w+)"[^>]*>)(?=<\/)/g, (_, tag, name) => { filled += 1; return `${tag}${said(name)}`; })
    .replace(/ data-word-([a-z-]+)="(\w+)"/g, (all, attribute, name) => `${all} ${attribute}="${said(name)}"`);
  if (filled !== html.split(" data-word=").length - 1) throw new Error("studio.html has a data-word element that is not empty");
  return out;
}

// The icon inside the page, as in the players' page: no visit asks for /favicon.ico.
const iconPlace = '<link rel="icon" href="icon.svg" type="image/svg+xml">';
const page = readFileSync(join(here, "studio.html"), "utf8");
if (!page.includes(iconPlace)) throw new Error(`studio.html has no ${iconPlace}`);
const files = {
  "studio.html": Buffer.from(withWords(page.replace(iconPlace, () => iconLink), studioWords.pl)),
  "studio.js": Buffer.from(script),
  "studio.wasm": readFileSync(wasmPath),
  "studio-check.js": Buffer.from(`${game}${check}`),
  "studio-balance.js": Buffer.from(balance),
  "studio-balance.wasm": readFileSync(balanceWasm),
  "studio-panel.js": Buffer.from(panel),
  [template.file]: player,
};
const hash = createHash("sha256");
for (const [name, body] of Object.entries(files)) hash.update(name).update(body);
const version = hash.digest("hex").slice(0, 16);
// The players' worker (../sw.js) under the studio's own name, over the
// studio's files alone, all of them kept at once: registered with the scope
// "studio", it leaves the players' worker and cache as they are.
const known = Object.fromEntries(Object.entries(files).map(([name, body]) => [name, sha256(body)]));
const worker = readFileSync(join(here, "..", "sw.js"), "utf8")
  .replace("@VERSION@", version).replace("@FILES@", JSON.stringify(known)).replace("@LATER@", "[]")
  .replaceAll('"szkolne-rpg-', '"szkolne-studio-');
files["studio-sw.js"] = Buffer.from(await minified(worker));
for (const [name, body] of Object.entries(files)) writeFileSync(join(site, name), body);
console.log(`studio ${version}: ${Object.keys(files).join(", ")}`);
