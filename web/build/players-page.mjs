// What a players' page takes from its story, made alike by the build (bundle.mjs) and the studio's publishing.

// The story's texts are outside input: in the page they are text, never markup.
export const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
  .replace(/"/g, "&quot;");

// The story in a script, packed, as a JSON string: every "<" escaped, so
// nothing in it can end the script or open a comment. `storyScriptLine`
// finds it again in a page made before.
export const storyScript = (pack, own) =>
  `const szkolneStory = { own: ${own}, text: ${JSON.stringify(pack).replace(/</g, "\\u003c")} };`;
export const storyScriptLine = /const szkolneStory = \{ own: (true|false), text: ("(?:[^"\\\n]|\\.)*") \};/;

// The game's first screen on a fresh page (the menu), as the game itself
// writes it up to its first read, a line a div as the transcript shows it:
// the page comes with it, and so shows it in its first frame. `engine` starts
// a game given a page (szkolneGame of game.js, bound to a wasm); `story` is
// what that wasm reads (a pack, or a story file for the studio's), whose
// title must come back.
export function firstScreen(engine, story, title) {
  const written = [];
  let waited = null;
  const wait = (how) => () => {
    waited ??= how;
    return new Promise(() => {});  // the game goes no further
  };
  const game = engine({
    story: () => story,
    output: (text) => { if (!waited) written.push(text); },
    clear: () => { if (!waited) written.push("\f"); },
    notice: (text) => { throw new Error(`the first screen has a notice: ${text}`); },
    storage: (what) => ({ claim: "ours", load: null })[what] ?? null,
    speed: () => 0, now: () => 0, seed: () => 1,
    readLine: wait("read"), waitKey: wait("key"), sleep: wait("pause"),
  });
  if (game.story(true).title !== title) throw new Error("the game does not read the story back");
  game.play(false);  // runs at once up to its first wait
  const [clear, ...text] = written;
  if (waited !== "read" || clear !== "\f" || text.includes("\f")) {
    throw new Error(`the game's first screen is not a clear and lines up to a read (${waited}: ${JSON.stringify(written)})`);
  }
  const lines = text.join("").split("\n");
  if (lines.at(-1) === "") lines.pop();
  return lines.map((line) => `<div>${escapeHtml(line)}</div>`).join("");
}

// The words of a story's page, as the studio's wasm resolves them from the
// story file (`engine`, bound to that wasm, as for firstScreen): its
// language, its compass words, and each page word (page_...), the story's
// own or the default for its language.
export function pageWords(engine, text) {
  const reader = engine({ story: () => ({ text }) });
  if (reader.story(true).title === null) throw new Error("the story does not read");
  return reader.pageWords();
}

// Where each page word stands in a players' page (index.html, or a page
// made from it): the pattern before it, each found once; the word runs up to
// the next tag (or the attribute's end).
const wordPlaces = [
  ["page_speed", /(<label id="speed-label">)[^<]*/, " "],
  ["page_speed_normal", /(<option value="normal">)[^<]*/],
  ["page_speed_fast", /(<option value="fast">)[^<]*/],
  ["page_speed_instant", /(<option value="instant">)[^<]*/],
  ["page_new_game", /(<button id="new-game"[^>]*>)[^<]*/],
  ["page_new_game_confirm", /(<p id="confirm-new"[^>]*><span>)[^<]*/],
  ["page_new_game", /(<button id="confirm-yes"[^>]*>)[^<]*/],
  ["page_cancel", /(<button id="confirm-no"[^>]*>)[^<]*/],
  ["page_transcript", /(<div id="transcript"[^>]*aria-label=")[^"]*/],
  ["page_failed_load", /(<span id="failed-load">)[^<]*/],
  ["page_failed_start", /(<span id="failed-start"[^>]*>)[^<]*/],
  ["page_retry", /(<button id="retry"[^>]*>)[^<]*/],
  ["page_ended", /(<div id="ended"[^>]*>\s*<span>)[^<]*/],
  ["page_again", /(<button id="again"[^>]*>)[^<]*/],
  ["page_answer", /(<label for="line">)[^<]*/],
  ["page_keys", /(<nav id="keys" aria-label=")[^"]*/],
  ["page_enter", /(<button[^>]*data-enter>)[^<]*/],
];
// What page.js says itself: the page carries these few for it (szkolneWords),
// in a script of their own. A story's text cannot hold its tag: every "<" of
// it is escaped, wherever in the page it stands (its words here too).
const scriptWords = ["page_no_storage", "page_storage_full", "page_elsewhere", "page_fresh_hint"];
export const scriptWordsLine = /<script>const szkolneWords = \{[^<]*\};<\/script>/;

// `html`, a players' page, in the language of the story whose page `words`
// are: its lang, its controls, the compass keys (which also send those
// words), the words page.js says, and, but for the game's own story (`own`),
// whose page describes it in its own words, its description.
export function inLanguage(html, words, own) {
  const swap = (pattern, to) => {
    if (!pattern.test(html)) throw new Error(`the players' page has no ${pattern}`);
    html = html.replace(pattern, typeof to === "function" ? to : () => to);
  };
  swap(/<html lang="[^"]*"/, `<html lang="${escapeHtml(words.language)}"`);
  for (const [name, pattern, after = ""] of wordPlaces) swap(pattern, (_, before) => `${before}${escapeHtml(words[name])}${after}`);
  if (!own) swap(/(<meta name="description" content=")[^"]*/, (_, before) => `${before}${escapeHtml(words.page_description)}`);
  // The keys' first four are the compass's, in its order.
  const compass = [words.north, words.south, words.east, words.west];
  let key = 0;
  html = html.replace(/data-line="[^"]*">[^<]*/g, (button) => {
    if (key >= compass.length) return button;
    const word = escapeHtml(compass[key++]);
    return `data-line="${word}">${word}`;
  });
  if (key < compass.length) throw new Error("the players' page has no compass keys");
  const said = Object.fromEntries(scriptWords.map((name) => [name, words[name]]));
  swap(scriptWordsLine, () => `<script>const szkolneWords = ${JSON.stringify(said).replace(/</g, "\\u003c")};</script>`);
  return html;
}
