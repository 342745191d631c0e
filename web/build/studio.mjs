// Lays out the story studio beside the players' site in OUT_DIR/site/: its
// page, one script (the game's runtime and play view, CodeMirror and the
// studio, bundled by esbuild and minified again by terser), the worker that checks the story, the game's
// wasm, the players' single file it publishes from, and its offline worker;
// publishing's script, loaded on its first use, named for its build;
// and, loaded once the studio plays, the balance panel's script, and the same
// wasm with each duel's odds and the few lines of the check's worker that run it;
// the studio's words, the example story and the empty one a first visit
// offers, in each language, of which a visit fetches the language it shows.
// And BUILD_DIR/szkolne-studio.html: all of that in one file, which opens from a disk.
// Nothing of the players' page changes.
// Usage: node studio.mjs BUILD_DIR WASM NODE_MODULES BALANCE_WASM   (after bundle.mjs has laid out BUILD_DIR/site)
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { iconLink } from "./icons.mjs";
import { studioWords } from "../studio/studio-words.mjs";

const here = join(dirname(fileURLToPath(import.meta.url)), "..", "studio");
const [build, wasmPath, nodeModules, balanceWasm] = process.argv.slice(2).map((p) => p && resolve(p));
if (!balanceWasm) throw new Error("usage: node studio.mjs BUILD_DIR WASM NODE_MODULES BALANCE_WASM");
const packages = createRequire(join(nodeModules, "noop.js"));
const esbuild = packages("esbuild");
const { minify: terse } = packages("terser");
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

// The studio's module bundled whole for the browser; the balance panel
// likewise, with its words.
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
// only once its bytes are this build's (see publishedPage in publish.js).
const player = readFileSync(join(build, "szkolne-rpg.html"));
const sha256 = (body) => createHash("sha256").update(body).digest("hex");
const template = { file: `studio-player-${sha256(player).slice(0, 16)}.html`, sha256: sha256(player) };
// Publishing's script likewise under a name of this build's.
const [panel, publishing] = await Promise.all([bundle("balance-panel.js"), bundle("publish.js")]);
const publishFile = `studio-publish-${sha256(publishing).slice(0, 16)}.js`;
const studioBundle = await bundle("studio.mjs", { szkolnePlayerTemplate: JSON.stringify(template), szkolnePublishing: JSON.stringify(publishFile) });
// Each language's studio words, a script of their own (studio.mjs fetches
// the one for the language it shows), which adds them to szkolneStudioWords.
const wordsScript = async (lang) => (await esbuild.build({
  stdin: {
    contents: `import { studioWords${lang[0].toUpperCase()}${lang.slice(1)} as words } from "./studio-words.mjs";
               (self.szkolneStudioWords ??= {})[${JSON.stringify(lang)}] = words;`,
    resolveDir: here,
  },
  bundle: true,
  minify: true,
  format: "iife",
  legalComments: "none",
  write: false,
})).outputFiles[0].text;
const languages = Object.keys(studioWords);
const wordsFiles = Object.fromEntries(await Promise.all(languages.map(async (lang) => [`studio-words-${lang}.js`, Buffer.from(await wordsScript(lang))])));
// The studio's script, most of it the editor, minified once more by terser,
// which finds more to shorten than esbuild: 1.8 KB less of a first visit (gzip).
const studio = (await terse(studioBundle, { compress: { passes: 2 }, format: { comments: false } })).code;
// game.js and play-view.js are plain scripts whose functions and classes are
// global (minified as scripts, they keep their names); they go first, as in
// the players' page. The check's worker is game.js too, and its own few lines.
const minified = async (code) => (await esbuild.transform(code, { minify: true, legalComments: "none" })).code;
const [game, view, check, balance] = await Promise.all(["../page/game.js", "../page/play-view.js", "check-worker.js", "balance-worker.js"]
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

// The play pane's touch buttons are the players' page's own.
function withKeys(html) {
  const [, buttons] = /<nav id="keys"[^>]*>([\s\S]*?)<\/nav>/.exec(readFileSync(join(here, "..", "page", "index.html"), "utf8")) ?? [];
  if (!buttons) throw new Error("index.html has no touch buttons");
  return html.replace(/(<nav id="keys"[^>]*>)(<\/nav>)/, (_, open, close) => `${open}${buttons}    ${close}`);
}

// The page as it is sent: its comments, which are for whoever reads
// studio.html, left out, and its style minified (a first visit is held to
// its budget).
async function minifiedPage(html) {
  const style = /<style>([\s\S]*?)<\/style>/.exec(html);
  if (!style) throw new Error("studio.html has no <style>");
  const css = (await esbuild.transform(style[1], { loader: "css", minify: true })).code.trim();
  return html.replace(/<!--[\s\S]*?-->\n?/g, "").replace(style[0], () => `<style>${css}</style>`);
}

// The icon inside the page, as in the players' page: no visit asks for /favicon.ico.
const iconPlace = '<link rel="icon" href="icon.svg" type="image/svg+xml">';
const source = readFileSync(join(here, "studio.html"), "utf8");
if (!source.includes(iconPlace)) throw new Error(`studio.html has no ${iconPlace}`);
const studioPage = await minifiedPage(withWords(withKeys(source.replace(iconPlace, () => iconLink)), studioWords.pl));
const files = {
  "studio.html": Buffer.from(studioPage),
  "studio.js": Buffer.from(script),
  "studio.wasm": readFileSync(wasmPath),
  "studio-check.js": Buffer.from(`${game}${check}`),
  "studio-balance.js": Buffer.from(balance),
  "studio-balance.wasm": readFileSync(balanceWasm),
  "studio-panel.js": Buffer.from(panel),
  [publishFile]: Buffer.from(publishing),
  ...wordsFiles,
  [template.file]: player,
  "studio-example-pl.story": readFileSync(join(here, "..", "..", "stories", "przyklad.story")),
  "studio-example-en.story": readFileSync(join(here, "..", "..", "stories", "school.story")),
  "studio-empty-pl.story": readFileSync(join(here, "empty-pl.story")),
  "studio-empty-en.story": readFileSync(join(here, "empty-en.story")),
};
const hash = createHash("sha256");
for (const [name, body] of Object.entries(files)) hash.update(name).update(body);
const version = hash.digest("hex").slice(0, 16);
// The players' worker (../sw.js) under the studio's own name, over the
// studio's files alone, all of them kept at once: registered with the scope
// "studio", it leaves the players' worker and cache as they are.
const known = Object.fromEntries(Object.entries(files).map(([name, body]) => [name, sha256(body)]));
const worker = readFileSync(join(here, "..", "page", "sw.js"), "utf8")
  .replace("@VERSION@", version).replace("@FILES@", JSON.stringify(known)).replace("@LATER@", "[]")
  .replaceAll('"szkolne-rpg-', '"szkolne-studio-');
files["studio-sw.js"] = Buffer.from(await minified(worker));
for (const [name, body] of Object.entries(files)) writeFileSync(join(site, name), body);

// The single file: the page with every other file inside, as studio.mjs
// reads them (szkolneStudioFiles): the wasm as base64, the rest as text (as
// a fetch gives it: UTF-8, without a byte order mark). The check's worker
// starts from a blob, so it carries the balance's script and wasm itself.
// No offline worker: nothing is fetched.
const base64 = (name) => files[name].toString("base64");
const text = (name) => new TextDecoder().decode(files[name]);
const inside = {
  "studio.wasm": base64("studio.wasm"),
  "studio-check.js": `${text("studio-check.js")}\n${text("studio-balance.js")}\nvar szkolneBalanceCode = "${base64("studio-balance.wasm")}";`,
  "studio-panel.js": text("studio-panel.js"),
  ...Object.fromEntries([publishFile, ...Object.keys(wordsFiles)].map((name) => [name, text(name)])),
  ...Object.fromEntries(Object.keys(files).filter((name) => /^studio-.*\.(html|story)$/.test(name)).map((name) => [name, text(name)])),
};
// In a script, nothing may read as its end or as a comment's start: every "<" in the JSON's strings escaped,
// and in the studio's script (which has no "<!--") every "</script" as a string or a pattern says it still.
const inScript = (code) => {
  if (code.includes("<!--")) throw new Error("the studio's script has a <!--, which its page would misread");
  return code.replace(/<\/(script)/gi, "<\\/$1");
};
const placed = `<script>var szkolneStudioFiles = ${JSON.stringify(inside).replace(/</g, "\\u003c")};</script>
<script>${inScript(script)}</script>`;
const scriptTag = '<script src="studio.js"></script>';
if (!studioPage.includes(scriptTag)) throw new Error(`studio.html has no ${scriptTag}`);
// A byte order mark, as the players' single file has: read as UTF-8 whatever charset a server labels it with.
writeFileSync(join(build, "szkolne-studio.html"), `\uFEFF${studioPage.replace(scriptTag, () => placed)}`);
console.log(`studio ${version}: ${Object.keys(files).join(", ")}; and szkolne-studio.html`);
