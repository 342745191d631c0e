// Lays out the browser build for one story: OUT_DIR/site/, exactly what is
// published (the page with the game, its scripts and the story inside, the
// offline worker, the manifest and icons), and OUT_DIR/szkolne-rpg.html, the
// same page alone, which plays from disk. The story is data beside the game:
// a page for another story is the same page with another story in it, and
// making one compiles nothing. The story is read and checked here, by the
// studio's wasm (the reader of `szkolne-rpg --check`), and the page carries
// it packed, for the players' wasm, which has no reader. A story with errors
// stops here, each problem as FILE:LINE:COLUMN: message.
// Usage: node bundle.mjs BUILD_DIR [STORY [OUT_DIR]]   (after the game is built
// in BUILD_DIR; STORY is the game's own by default, OUT_DIR is BUILD_DIR)
import { createHash } from "node:crypto";
import { createRequire } from "node:module";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";
import { iconLink, png, svg } from "./icons.mjs";
import { escapeHtml, firstScreen, inLanguage, storyScript } from "./players-page.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const build = process.argv[2];
if (!build) throw new Error("usage: node bundle.mjs BUILD_DIR [STORY [OUT_DIR]]");
const storyPath = process.argv[3] || join(web, "..", "stories", "szkolne-rpg.story");
const out = process.argv[4] || build;
const wasm = readFileSync(join(build, "szkolne-rpg.wasm"));
const studioWasm = readFileSync(join(build, "szkolne-studio.wasm"));

// The game's runtime under Node (game.js).
const runtime = vm.createContext({ TextDecoder, TextEncoder, WebAssembly });
vm.runInContext(readFileSync(join(web, "page", "game.js"), "utf8"), runtime);
// The game's code under Node, given `page` (see game.js).
const gameInNode = (page, code = wasm) => runtime.szkolneGame(code, page);

// The story, checked by the game's own reader: its problems in the
// language of whoever builds (as `szkolne-rpg --check` speaks), and its
// title. The reader is given the file's bytes as they are, so a file that is
// not UTF-8 is refused where `--check` refuses it. Past the reader's bound
// the rest is never looked at.
const storyBytes = readFileSync(storyPath).subarray(0, 4 * 1024 * 1024 + 1);
const polish = /^pl/.test([process.env.LANGUAGE, process.env.LC_ALL, process.env.LC_MESSAGES, process.env.LANG]
  .find((v) => v) ?? "");
const reader = gameInNode({ story: () => ({ text: storyBytes }) }, studioWasm);
const checked = reader.story(polish);
// A story that reads clean has duels to weigh: its problems then are the
// balance's wasm's, the duels' warnings among them, as the studio shows them.
if (checked.title !== null) {
  const balanceWasm = readFileSync(join(build, "szkolne-studio-balance.wasm"));
  Object.assign(runtime, { self: runtime, console, performance, fetch: async () => ({ arrayBuffer: async () => balanceWasm }) });
  vm.runInContext(readFileSync(join(web, "studio", "balance-worker.js"), "utf8"), runtime);
  checked.problems = (await runtime.storyBalance(storyBytes, false, polish)).problems;
}
for (const p of checked.problems) {
  const warning = p.warning ? (polish ? "ostrzeżenie: " : "warning: ") : "";
  console.error(`${storyPath}:${p.line}:${p.column}: ${warning}${p.message}`);
}
if (checked.title === null) process.exit(1);
// Where its game is kept in a page, named by the game as the terminal names
// its file: { key, story, earlier }, the story's id its records carry and
// the keys earlier versions kept it under, which the page takes a game of
// this story over from.
const kept = reader.keptKey();
const story = {
  title: checked.title,
  text: reader.pack(),
  // The game's own story (by what identifies a story's game, not its bytes:
  // an edited copy is still the game's own), whose page describes itself.
  own: kept.key === "szkolne-rpg",
};
// Its page's words: the page speaks the story's language.
const words = reader.pageWords();

const site = join(out, "site");
rmSync(site, { recursive: true, force: true });
mkdirSync(site, { recursive: true });

// The page carries the game and its scripts, so the menu waits for no request
// besides the page itself, and the icon it shows is inside it too.
const inline = (code) => code.replace(/<\/(script)/gi, "<\\/$1");

// The game's wasm as a JavaScript string of one character per byte, which
// gzip packs nearly as tight as the wasm alone (base64 would cost a fifth
// more), each byte XORed with game.js's key. What a string or the page's
// parser would change is escaped: line breaks, quotes, backslashes, NUL (as
// \0 unless a digit follows), and "<", which could end the script.
function codeString(code) {
  const key = vm.runInContext("szkolneCodeKey", runtime);
  const wasm = code.map((byte) => byte ^ key);
  const escapes = { 10: "\\n", 13: "\\r", 34: '\\"', 60: "\\x3c", 92: "\\\\" };
  let text = "";
  wasm.forEach((byte, i) => {
    if (byte === 0) text += wasm[i + 1] >= 0x30 && wasm[i + 1] <= 0x39 ? "\\x00" : "\\0";
    else text += escapes[byte] ?? String.fromCharCode(byte);
  });
  return `const szkolneCode = "${text}";`;
}
// The page's own scripts go out minified, by esbuild from the build tree's
// npm packages (web/package.json, installed there by the build): a quarter
// off what the page's JavaScript costs on the wire. Each stays a classic
// script, whose top-level names the others use.
const esbuild = createRequire(join(build, "test-driver", "node_modules", "."))("esbuild");
const minified = (code) => esbuild.transformSync(code, { minify: true, target: "es2020" }).code;
function page({ served }) {
  // The page goes out without its comments (but the first screen's mark,
  // swapped below), its script's and its style's, its style minified and
  // its lines unindented.
  let html = readFileSync(join(web, "page", "index.html"), "utf8")
    .replace(/<!--(?! the game's first screen -->)[\s\S]*?-->\n?/g, "")
    .replace(/^\/\/.*\n/gm, "").replace(/ \/\* [^*]* \*\/ /g, " ")
    .replace(/(<style>)([\s\S]*?)(<\/style>)/, (_, open, style, close) =>
      `${open}${esbuild.transformSync(style, { loader: "css", minify: true }).code.trim()}${close}`)
    .replace(/\n\s+</g, "\n<");
  const swap = (from, to) => {
    if (!html.includes(from)) throw new Error(`index.html has no ${from}`);
    html = html.replace(from, () => to);
  };
  swap('<link rel="icon" href="icon.svg" type="image/svg+xml">', iconLink);
  if (!served) {
    // The page alone fetches nothing and registers no worker, whatever
    // stands beside it: a worker's scope would be the whole folder.
    swap('<link rel="manifest" href="manifest.webmanifest">\n', "");
    swap('<link rel="apple-touch-icon" href="icon-192.png">\n', "");
    swap('const szkolneWorker = "sw.js";', "const szkolneWorker = null;");
  }
  swap("<title>Szkolne RPG</title>", `<title>${escapeHtml(story.title)}</title>`);
  swap("<h1>Szkolne RPG</h1>", `<h1>${escapeHtml(story.title)}</h1>`);
  swap('const szkolneKept = { key: "szkolne-rpg", story: "", earlier: [] };', `const szkolneKept = ${JSON.stringify(kept)};`);
  html = inLanguage(html, words, story.own);
  // The players' wasm reads the pack back, as the page will.
  swap("<!-- the game's first screen -->", firstScreen(gameInNode, story, story.title));
  swap('<script src="story.js"></script>', `<script>\n${storyScript(story.text, story.own)}\n</script>`);
  swap('<script src="game-code.js"></script>', `<script>\n${codeString(wasm)}\n</script>`);
  // page.js's names are its own, in a function's scope, where the minifier
  // may shorten them: only start(), which the page's last script calls, is
  // the page's.
  const scripts = { "game.js": (code) => code, "play-view.js": (code) => code,
                    "page.js": (code) => `(() => {\n${code}\nwindow.start = start;\n})();` };
  for (const [script, scope] of Object.entries(scripts)) {
    swap(`<script src="${script}"></script>`, `<script>\n${inline(minified(scope(readFileSync(join(web, "page", script), "utf8"))))}\n</script>`);
  }
  // A byte order mark: the page is read as UTF-8 whatever charset a server
  // labels it with, so the game's code string comes through byte for byte.
  return "\uFEFF" + html;
}

// The manifest names the story (its title, JSON-escaped) and its language,
// and describes it as its page does.
function manifest() {
  const fields = JSON.parse(readFileSync(join(web, "page", "manifest.webmanifest"), "utf8"));
  fields.name = fields.short_name = story.title;
  fields.lang = words.language;
  if (!story.own) fields.description = words.page_description;
  return `${JSON.stringify(fields, null, 2)}\n`;
}

const files = {
  "index.html": Buffer.from(page({ served: true })),
  "manifest.webmanifest": Buffer.from(manifest()),
  "icon.svg": Buffer.from(svg),
  "icon-192.png": png(192),
  "icon-512.png": png(512),
};
// The worker's cache is named for this build: any change to any file is a new version.
const sha256 = (body) => createHash("sha256").update(body).digest("hex");
const hash = createHash("sha256");
for (const [name, body] of Object.entries(files)) hash.update(name).update(body);
const version = hash.digest("hex").slice(0, 16);
// The worker knows each file by its SHA-256, the page once, as "./" (it
// answers index.html from it). The icons are cached when the browser first
// asks for them.
const known = Object.fromEntries(Object.entries(files).map(([name, body]) => [name === "index.html" ? "./" : name, sha256(body)]));
const icons = Object.keys(files).filter((name) => name.startsWith("icon"));
files["sw.js"] = Buffer.from(minified(readFileSync(join(web, "page", "sw.js"), "utf8")
  .replace("@VERSION@", version).replace("@FILES@", JSON.stringify(known)).replace("@LATER@", JSON.stringify(icons))
  .replaceAll('"szkolne-rpg-', `"${kept.key}-`)));
for (const [name, body] of Object.entries(files)) writeFileSync(join(site, name), body);

// The single file: the same page, without what only a server can give.
writeFileSync(join(out, "szkolne-rpg.html"), page({ served: false }));
console.log(`${storyPath}: site ${version}: ${Object.keys(files).join(", ")}; and szkolne-rpg.html`);
